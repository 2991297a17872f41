// Host images in every depth and component layout, their conversions, and the files they are read
// from and written to.

#include "host/image.h"

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>

#include "host/image_io.h"
#include "tests/host/plain_fixture.h"

namespace tamsolen::host {
namespace {

namespace fs = std::filesystem;
using Rgba = std::array<float, 4>;
using testing::painted;
using testing::ramp;
using testing::same_picture;

// The value passes through the source format first, so a channel that format lacks is lost before
// the conversion starts. That is why 0.4 as the alpha of an RGB image comes back as 1.
struct ConversionCase {
    const char* name;
    PixelFormat from;
    Rgba value;  // set through the source format
    PixelFormat to;
    Rgba expected;
};

class ImageConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ImageConversion, KeepsWhatThePictureMeans) {
    const ConversionCase& c = GetParam();
    // Two pixels wide and three high, away from the origin, so a conversion that dropped the
    // bounds would show in the checks below.
    Image from({3, -2, 5, 1}, c.from);
    from.fill(c.value[0], c.value[1], c.value[2], c.value[3]);
    const Image to = from.converted(c.to);
    ASSERT_EQ(to.format(), c.to);
    ASSERT_EQ(to.bounds().x1, 3);
    ASSERT_EQ(to.bounds().y1, -2);
    // rgba() gives four floats for any format and fills in what is missing, so one comparison fits
    // every case. An alpha image reads as grey with an alpha of 1.
    const Rgba got = to.rgba(4, 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-7) << "channel " << k;
}

constexpr PixelFormat kFloatRgba{Depth::Float, Components::RGBA};
constexpr PixelFormat kFloatRgb{Depth::Float, Components::RGB};
constexpr PixelFormat kFloatAlpha{Depth::Float, Components::Alpha};
constexpr PixelFormat kByteRgba{Depth::Byte, Components::RGBA};
constexpr PixelFormat kShortRgb{Depth::Short, Components::RGB};
constexpr PixelFormat kByteAlpha{Depth::Byte, Components::Alpha};

// For bytes, 0.5 gives 127.5 and is stored as 128, while 0.002 gives 0.51 and is stored as 1. From
// bytes to shorts the factor is 257, so 100 becomes 25700. An alpha of 0.25 gives 63.75, stored as
// 64.
INSTANTIATE_TEST_SUITE_P(
    Rules, ImageConversion,
    ::testing::Values(
        ConversionCase{"rgb_gains_an_opaque_alpha",
                       kFloatRgb,
                       {0.1f, 0.2f, 0.3f, 0.4f},
                       kFloatRgba,
                       {0.1f, 0.2f, 0.3f, 1}},
        ConversionCase{
            "rgba_loses_its_alpha", kFloatRgba, {0.1f, 0.2f, 0.3f, 0.4f}, kFloatRgb, {0.1f, 0.2f, 0.3f, 1}},
        ConversionCase{
            "alpha_of_rgba", kFloatRgba, {0.1f, 0.2f, 0.3f, 0.4f}, kFloatAlpha, {0.4f, 0.4f, 0.4f, 1}},
        ConversionCase{
            "alpha_of_rgb_is_opaque", kFloatRgb, {0.1f, 0.2f, 0.3f, 0.4f}, kFloatAlpha, {1, 1, 1, 1}},
        ConversionCase{
            "alpha_as_colour_is_grey", kFloatAlpha, {0, 0, 0, 0.6f}, kFloatRgba, {0.6f, 0.6f, 0.6f, 1}},
        ConversionCase{"bytes_round_to_nearest",
                       kFloatRgba,
                       {0.5f, 1.0f / 510, 0.999f, 0.002f},
                       kByteRgba,
                       {128 / 255.0f, 0, 1, 1 / 255.0f}},
        ConversionCase{"bytes_clamp", kFloatRgba, {-0.5f, 7.0f, 1.0f, 0.0f}, kByteRgba, {0, 1, 1, 0}},
        ConversionCase{"not_a_number_is_black",
                       kFloatRgba,
                       {std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f, 1.0f},
                       kByteRgba,
                       {0, 128 / 255.0f, 128 / 255.0f, 1}},
        ConversionCase{
            "shorts_from_bytes", kByteRgba, {1, 0, 100 / 255.0f, 1}, kShortRgb, {1, 0, 25700 / 65535.0f, 1}},
        ConversionCase{"byte_alpha_from_floats",
                       kFloatRgba,
                       {0.1f, 0.2f, 0.3f, 0.25f},
                       kByteAlpha,
                       {64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageLayout, RowsOfEveryFormatHoldTheirPixelsAndPadding) {
    // Five pixels of three bytes make 15, and one byte of padding makes 16 per row, so three rows
    // take 48 bytes.
    const Image bytes({0, 0, 5, 3}, PixelFormat{Depth::Byte, Components::RGB}, 1);
    EXPECT_EQ(bytes.pixel_bytes(), 3);
    EXPECT_EQ(bytes.row_bytes(), 16);
    EXPECT_EQ(bytes.byte_size(), 48u);
    EXPECT_EQ(bytes.data(), nullptr) << "no floats in a byte image";
    // Row 2 starts 32 bytes in and pixel 1 another 3, so the address must be 35 bytes past the
    // start.
    EXPECT_EQ(static_cast<const std::uint8_t*>(bytes.address(1, 2)) -
                  static_cast<const std::uint8_t*>(bytes.bytes()),
              2 * 16 + 3);
    // The upper bound is exclusive: x = 5 is one past the last pixel and has no address.
    EXPECT_EQ(bytes.address(5, 0), nullptr);
    // Three bytes of padding are no multiple of a two-byte sample, so the constructor refuses
    // them. The next line does the same for a width below zero.
    EXPECT_THROW(Image({0, 0, 2, 2}, PixelFormat{Depth::Short, Components::Alpha}, 3), std::invalid_argument);
    EXPECT_THROW(Image({0, 0, -1, 2}), std::invalid_argument);
}

// A frame-sized image holds its bytes apart from the heap: they start zero, a copy is its own, and a
// moved-from image is empty.
TEST(ImageLayout, LargeImagesStartBlankAndCopiesAreTheirOwn) {
    Image large({0, 0, 1024, 700});  // 11 MiB
    ASSERT_EQ(large.byte_size(), std::size_t(1024) * 700 * 16);
    const auto* bytes = static_cast<const unsigned char*>(large.bytes());
    EXPECT_TRUE(std::all_of(bytes, bytes + large.byte_size(), [](unsigned char b) { return b == 0; }));
    // Uses the last pixel, so a copy that stopped short of the end would be noticed. The original
    // is changed again after copying to show that the two share no memory.
    large.pixel(1023, 699)[0] = 0.75f;
    Image copy = large;
    large.pixel(1023, 699)[0] = 0.25f;
    EXPECT_EQ(copy.pixel(1023, 699)[0], 0.75f);
    EXPECT_NE(copy.bytes(), large.bytes());
    Image moved = std::move(copy);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): what a move leaves is the point
    EXPECT_EQ(moved.pixel(1023, 699)[0], 0.75f);
    // A moved-from image must still accept an assignment and be usable afterwards.
    copy = moved;
    EXPECT_EQ(copy.pixel(1023, 699)[0], 0.75f);
}

// Gives each test a directory of its own and removes it with its contents afterwards, also when an
// assertion has failed.
class ImageFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("tamsolen-image-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// One file format with what goes in and what must come out. An empty depth leaves the choice to
// the writer, and stored then says what it should pick. A tolerance of 0 asks for an exact match.
struct FileCase {
    const char* file;
    PixelFormat written;         // the image handed to the writer
    std::optional<Depth> depth;  // asked for
    Depth stored;                // what the file then holds
    Components read;             // what reading it gives
    float tolerance;
};

// ImageFiles already is a test fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ImageFileRoundTrip : public ImageFiles, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ImageFileRoundTrip, WhatIsWrittenReadsBackAtTheDepthStored) {
    const FileCase& c = GetParam();
    const Image image = ramp({0, 0, 33, 17}, c.written);
    // The options are, in order, the depth, the display window and the compression.
    ASSERT_TRUE(write_image(path(c.file), image, {c.depth, std::nullopt, std::nullopt}));
    auto file = read_image_file(path(c.file));
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->depth, c.stored);
    EXPECT_EQ(file->image.format().components, c.read);
    EXPECT_EQ(file->display_width, 33);
    EXPECT_EQ(file->display_height, 17);
    // The picture, the other way up in the file, comes back the right way up.
    const Image expected = image.converted(file->image.format());
    EXPECT_TRUE(same_picture(file->image, expected, c.tolerance));
}

// Where no depth is asked for, the format decides: floats become shorts in PNG, bytes become
// halves in EXR, and PFM holds floats and drops the alpha of RGBA. Storing floats as shorts may be
// off by half a step, hence 0.5 / 65535.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageFileRoundTrip,
    ::testing::Values(
        FileCase{"bytes.png", {Depth::Byte, Components::RGBA}, {}, Depth::Byte, Components::RGBA, 0},
        FileCase{"shorts.png",
                 {Depth::Float, Components::RGB},
                 Depth::Short,
                 Depth::Short,
                 Components::RGB,
                 0.5f / 65535},
        FileCase{"floats_to_png.png",
                 {Depth::Float, Components::RGBA},
                 {},
                 Depth::Short,
                 Components::RGBA,
                 0.5f / 65535},
        FileCase{"matte.png", {Depth::Byte, Components::Alpha}, {}, Depth::Byte, Components::Alpha, 0},
        FileCase{"bytes.tif", {Depth::Byte, Components::RGB}, {}, Depth::Byte, Components::RGB, 0},
        FileCase{"floats.tif", {Depth::Float, Components::RGBA}, {}, Depth::Float, Components::RGBA, 0},
        FileCase{"floats.exr", {Depth::Float, Components::RGBA}, {}, Depth::Float, Components::RGBA, 0},
        FileCase{
            "half.exr", {Depth::Float, Components::RGBA}, Depth::Half, Depth::Half, Components::RGBA, 1e-3f},
        FileCase{"bytes.exr", {Depth::Byte, Components::RGBA}, {}, Depth::Half, Components::RGBA, 1e-3f},
        FileCase{"shorts.dpx", {Depth::Short, Components::RGB}, {}, Depth::Short, Components::RGB, 0},
        FileCase{"floats.pfm", {Depth::Float, Components::RGBA}, {}, Depth::Float, Components::RGB, 0},
        FileCase{"bytes.pfm", {Depth::Byte, Components::RGB}, {}, Depth::Float, Components::RGB, 0},
        FileCase{"matte.pfm", {Depth::Float, Components::Alpha}, {}, Depth::Float, Components::Alpha, 0}),
    [](const auto& info) {
        // Test names may not contain dots, so "bytes.png" becomes "bytes_png". File names must
        // stay distinct after this change.
        std::string name = info.param.file;
        for (char& ch : name)
            if (ch == '.') ch = '_';
        return name;
    });

// Frames large enough to be written in bands of rows by several threads, and converted to half
// floats on every core, come back whole and the right way up.
TEST_F(ImageFiles, FramesWrittenInBandsReadBackWhole) {
    // An empty compression leaves the writer's default in place, so the half-float case runs both
    // with it and with a named one.
    const struct {
        const char* file;
        std::optional<Depth> depth;
        std::optional<std::string> compression;
        float tolerance;
    } cases[] = {
        {"frame.pfm", {}, {}, 0},
        {"frame_half.exr", Depth::Half, {}, 1e-3f},
        {"frame_half_piz.exr", Depth::Half, "piz", 1e-3f},
        {"frame_float.exr", Depth::Float, "none", 0},
    };
    // The odd number of rows does not divide evenly into bands, so a short last band is covered
    // too.
    const Image image = ramp({0, 0, 1100, 701});
    for (const auto& c : cases) {
        // Adds the file name to any failure in this round of the loop, as the assertions
        // themselves do not show it.
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(write_image(path(c.file), image, {c.depth, std::nullopt, c.compression}));
        auto file = read_image_file(path(c.file));
        ASSERT_TRUE(file) << file.error();
        EXPECT_TRUE(same_picture(file->image, image.converted(file->image.format()), c.tolerance));
    }
}

// A half file holds each float's nearest half, ties to even, whichever way the host converts:
// overflow to infinity, subnormals, signed zero and NaN included, past a row's last block of eight.
TEST_F(ImageFiles, HalfFilesHoldTheNearestHalves) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The list sits on the rounding limits. 65504 is the largest half; 65519 rounds down to it and
    // 65520 up to infinity. 2e-8 falls to zero, while 3e-8 reaches the smallest subnormal, about
    // 6e-8. 1.00048828125 lies midway between two halves and goes to 1, the even one;
    // 1.00146484375 goes up to 1.001953125 for the same reason.
    const float values[] = {0.0f,           -0.0f,          1.0f,      0.1f,  1.0f / 3.0f, 65504.0f, 65519.0f,
                            65520.0f,       70000.0f,       -70000.0f, 1e-5f, 6e-8f,       2e-8f,    3e-8f,
                            1.00048828125f, 1.00146484375f, inf,       -inf,  nan};
    // 37 is four blocks of eight and five more, so the pixels left over after the last full block
    // are tested as well.
    constexpr int kWidth = 37;
    Image image({0, 0, kWidth, 3});
    // One row has 148 samples, enough for the 19 values to come round several times. The shift of
    // 7 per row moves each value to other columns and channels, so it meets different positions
    // within a block.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c)
                image.pixel(x, y)[c] = values[(x * 4 + c + y * 7) % std::size(values)];
    ASSERT_TRUE(write_image(path("halves.exr"), image, {Depth::Half, std::nullopt, "none"}));
    auto file = read_image_file(path("halves.exr"));
    ASSERT_TRUE(file) << file.error();
    ASSERT_EQ(file->depth, Depth::Half);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c) {
                const float given = image.pixel(x, y)[c];
                // The image library's own rounding, there and back.
                std::uint16_t half = 0;
                float nearest = 0;
                // The expected number comes from a separate conversion of the single sample, not
                // from the code that wrote the file.
                ASSERT_TRUE(OIIO::convert_pixel_values(OIIO::TypeDesc::FLOAT, &given, OIIO::TypeDesc::HALF,
                                                       &half, 1));
                ASSERT_TRUE(OIIO::convert_pixel_values(OIIO::TypeDesc::HALF, &half, OIIO::TypeDesc::FLOAT,
                                                       &nearest, 1));
                const float stored = file->image.pixel(x, y)[c];
                // NaN equals nothing, itself included, so it needs a check of its own.
                if (std::isnan(given)) {
                    EXPECT_TRUE(std::isnan(stored)) << x << "," << y << "," << c;
                } else {
                    EXPECT_EQ(stored, nearest) << given << " at " << x << "," << y << "," << c;
                    // -0.0 compares equal to 0.0, so a lost sign would pass the comparison above.
                    EXPECT_EQ(std::signbit(stored), std::signbit(nearest)) << given;
                }
            }
}

// The image covers 24 x 14 pixels and reaches past the 16 x 10 display window on all four sides.
// The file must report the window's size as the display size and still return the pixels outside
// it.
TEST_F(ImageFiles, AnOffsetImageKeepsItsPlaceInTheDisplayWindow) {
    const Image image = ramp({-4, -2, 20, 12});
    ASSERT_TRUE(write_image(path("offset.exr"), image, {std::nullopt, OfxRectI{0, 0, 16, 10}, std::nullopt}));
    auto file = read_image_file(path("offset.exr"));
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->display_width, 16);
    EXPECT_EQ(file->display_height, 10);
    EXPECT_TRUE(same_picture(file->image, image, 0));
}

TEST_F(ImageFiles, ReadingAndWritingFailuresAreExplained) {
    {
        std::FILE* f = std::fopen(path("broken.png").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture", f);
        // Closing writes out the buffered text, so the reader below finds the file with its
        // contents.
        std::fclose(f);
    }
    // A file that is not there and one that cannot be decoded must give different explanations.
    const std::pair<std::string, std::string> reads[] = {
        {path("missing.png"), "no image file"},
        {path("broken.png"), "cannot read image"},
    };
    for (const auto& [file, why] : reads) {
        auto r = read_image_file(file);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(why), std::string::npos) << r.error();
    }
    const Image image = ramp({0, 0, 4, 4});
    // No writer goes with this extension, so the failure comes from the choice of format and not
    // from the picture.
    auto w = write_image(path("picture.unknownformat"), image);
    ASSERT_FALSE(w);
    EXPECT_NE(w.error().find("cannot write image"), std::string::npos) << w.error();
    // An image without pixels is refused even though the path and the extension are good.
    EXPECT_FALSE(write_image(path("empty.png"), Image()));
}

}  // namespace
}  // namespace tamsolen::host
