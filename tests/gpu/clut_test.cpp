/*
 * Builds colour look-up tables on the GPU, reads their texels back and checks them on the CPU
 * against values worked out by arithmetic. Identity tables carry most of the checks: their right
 * content is known for any kind and size, so a conversion is correct when the result still maps
 * colours to themselves. Results go through texels_of, which hides the texture's float format, and
 * 3D ones then through lookup, which interpolates between entries. The remaining tests load tables
 * from images, raw data and cube text, and check that a failed load leaves the earlier table in
 * place. The 3D pixel format is static state on Command, so a test that changes it has to put it
 * back.
 */
#include "gpu/lut/clut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <vector>

#include "gpu_fixture.h"
#include "metallib/half.h"

using namespace tamsolen;

namespace {

const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;

// A texture's texels as floats, whatever its float format.
std::vector<float> texels_of(const std::shared_ptr<TextureHolder>& t) {
    // The contents arrive as raw bytes in a float vector, so with 16-bit texels each float holds
    // two values. A 33-point 3D LUT has 35,937 texels of 8 bytes, read as 71,874 floats and
    // unpacked to 143,748 values.
    std::vector<float> raw;
    EXPECT_FALSE(t->get_contents(raw));
    if (t->get_pixel_format() != TextureDesc::rgba16float) return raw;
    std::vector<float> out(raw.size() * 2);
    const auto* halves = reinterpret_cast<const uint16_t*>(raw.data());
    for (size_t i = 0; i < out.size(); ++i) out[i] = tsln::kl::half_to_float(halves[i]);
    return out;
}

// Trilinear look-up in a 3D LUT of size n read back from the GPU, the way the kernels look up.
std::array<float, 3> lookup(const std::vector<float>& lut, size_t n, std::array<float, 3> c) {
    // For n = 33 and a component of 0.73, p = 0.73 × 32 = 23.36, so entries 23 and 24 are mixed
    // with weight 0.36. At 1.0, p = 32 and the upper index is held at 32 with weight 0, which
    // keeps the read inside the table.
    size_t i0[3], i1[3];
    float t[3];
    for (int k = 0; k < 3; ++k) {
        const float p = std::clamp(c[k], 0.0f, 1.0f) * float(n - 1);
        const float base = std::min(std::floor(p), float(n - 1));
        i0[k] = size_t(base);
        i1[k] = std::min(i0[k] + 1, n - 1);
        t[k] = p - base;
    }
    // Red runs fastest, then green, then blue, with four floats to a texel.
    auto at = [&](size_t r, size_t g, size_t b, int k) { return lut[((b * n + g) * n + r) * 4 + k]; };
    std::array<float, 3> out{};
    for (int k = 0; k < 3; ++k) {
        auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
        // Interpolates along red and then green within one blue slice; the two slices are mixed
        // along blue afterwards.
        auto plane = [&](size_t b) {
            return lerp(lerp(at(i0[0], i0[1], b, k), at(i1[0], i0[1], b, k), t[0]),
                        lerp(at(i0[0], i1[1], b, k), at(i1[0], i1[1], b, k), t[0]), t[1]);
        };
        out[k] = lerp(plane(i0[2]), plane(i1[2]), t[2]);
    }
    return out;
}

// The colours the identity checks map: every corner, the middle, and points between entries.
std::vector<std::array<float, 3>> probe_colours() {
    // 5 × 3 × 3 = 45 colours.
    std::vector<std::array<float, 3>> colours;
    for (float r : {0.0f, 0.1f, 0.5f, 0.73f, 1.0f})
        for (float g : {0.0f, 0.33f, 1.0f})
            for (float b : {0.0f, 0.9f, 1.0f}) colours.push_back({r, g, b});
    return colours;
}

// A LUT held in any texture, to feed the conversions a source of any kind.
class TextureLut : public CLut {
  public:
    // Size and type are taken as the caller states them and are not checked against the texture,
    // so a test has to pass a matching set.
    TextureLut(std::shared_ptr<TextureHolder> texture, size_t size, Type type)
        : texture_(std::move(texture)), size_(size), type_(type) {}
    std::shared_ptr<TextureHolder>& get_texture() override { return texture_; }
    const std::shared_ptr<TextureHolder>& get_texture() const override { return texture_; }
    size_t get_lut_size() const override { return size_; }
    Type get_lut_type() const override { return type_; }

  private:
    std::shared_ptr<TextureHolder> texture_;
    size_t size_;
    Type type_;
};

using CLutTest = test::QueueFixture;

}  // namespace

TEST_F(CLutTest, A33PointIdentityMapsColoursToThemselvesWithinTheHalfStep) {
    CLut3DIdentity identity(q(), 33, false, kLibrary);
    EXPECT_EQ(identity.get_lut_size(), 33u);
    EXPECT_EQ(identity.get_lut_type(), CLut::lut3d);
    EXPECT_EQ(identity.get_channels(), 4u);
    const auto& t = identity.get_texture();
    ASSERT_EQ(t->get_type(), TextureDesc::i3d);
    ASSERT_EQ(t->get_pixel_format(), TextureDesc::rgba16float);
    const auto lut = texels_of(t);
    // Entries are i / 32, which a 16-bit float holds exactly, so the look-up is exact up to
    // single-precision interpolation.
    for (const auto& c : probe_colours()) {
        const auto v = lookup(lut, 33, c);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c[k], 1e-6) << c[0] << " " << c[1] << " " << c[2];
    }
    // Entry red 16, green 0, blue 32, whose red is 16 / 32. The line after it checks that the
    // first entry has an alpha of 1.
    EXPECT_EQ(lut[((32 * 33 + 0) * 33 + 16) * 4 + 0], 0.5f);
    EXPECT_EQ(lut[3], 1.0f);
}

TEST_F(CLutTest, A32BitIdentityIsExactWithin1e6) {
    // The format is static state read while the identity is being made. It is put back before the
    // first ASSERT, since a failing ASSERT leaves the test at once and later tests would inherit
    // the changed format.
    TextureDesc::PixelFormat saved = Command::pixel_format_3d;
    Command::pixel_format_3d = TextureDesc::rgba32float;
    CLut3DIdentity identity(q(), 33, false, kLibrary);
    Command::pixel_format_3d = saved;
    ASSERT_EQ(identity.get_texture()->get_pixel_format(), TextureDesc::rgba32float);
    const auto lut = texels_of(identity.get_texture());
    // The first 33 texels are the row where green and blue are 0, so their red is the plain ramp.
    for (size_t i = 0; i < 33; ++i) EXPECT_NEAR(lut[i * 4], float(i) / 32.0f, 1e-6);
    for (const auto& c : probe_colours()) {
        const auto v = lookup(lut, 33, c);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c[k], 1e-6);
    }
}

TEST_F(CLutTest, OneAndTwoDimensionalIdentitiesHaveTheirShapes) {
    CLut1DIdentity one(q(), 256, false, kLibrary);
    EXPECT_EQ(one.get_texture()->get_type(), TextureDesc::i1d);
    EXPECT_EQ(one.get_lut_type(), CLut::lut1d);
    const auto curve = texels_of(one.get_texture());
    EXPECT_EQ(curve[255 * 4 + 1], 1.0f);
    // 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(curve[51 * 4 + 2], 0.2f);

    CLut2DIdentity square(q(), 64, false, kLibrary);
    // The 64 blue slices of 64 × 64 texels are laid out as 8 × 8 tiles, and 8 × 64 = 512.
    EXPECT_EQ(square.get_texture()->get_width(), 512u);
    EXPECT_EQ(square.get_texture()->get_height(), 512u);
    EXPECT_EQ(square.get_lut_size(), 64u);
    EXPECT_EQ(square.get_lut_type(), CLut::lut2d);
    const auto tiles = texels_of(square.get_texture());
    // Texel (x, y) = (x mod 64, y mod 64, (y div 64) × 8 + x div 64) / 63.
    auto texel = [&](size_t x, size_t y, int k) { return tiles[(y * 512 + x) * 4 + k]; };
    // The texel at (202, 148) lies in tile column 3 of tile row 2, at (10, 20) within the tile;
    // its slice is 2 × 8 + 3 = 19.
    EXPECT_FLOAT_EQ(texel(64 * 3 + 10, 64 * 2 + 20, 0), 10.0f / 63.0f);
    EXPECT_FLOAT_EQ(texel(64 * 3 + 10, 64 * 2 + 20, 1), 20.0f / 63.0f);
    EXPECT_FLOAT_EQ(texel(64 * 3 + 10, 64 * 2 + 20, 2), 19.0f / 63.0f);

    // 33 is not a perfect square. The texture gets the width that belongs to 25 points, 5 × 25 =
    // 125, while the reported size stays the 33 asked for.
    CLut2DIdentity uneven(q(), 33, false, kLibrary);
    EXPECT_EQ(uneven.get_texture()->get_width(), 125u);
    EXPECT_EQ(uneven.get_lut_size(), 33u);
}

// Every row of the conversion table keeps the identity: an identity of one kind and size,
// converted to another kind and size, looks up colours as themselves.
TEST_F(CLutTest, ConversionsBetweenKindsAndSizesKeepTheIdentity) {
    const _TSLN_StreamSpace_ space;
    const std::vector<std::shared_ptr<CLut>> sources{
        std::make_shared<CLut1DIdentity>(q(), 17, false, kLibrary),
        std::make_shared<CLut2DIdentity>(q(), 16, false, kLibrary),
        std::make_shared<CLut3DIdentity>(q(), 9, false, kLibrary),
    };
    for (const auto& source : sources) {
        for (auto kind : {CLut::lut1d, CLut::lut2d, CLut::lut3d}) {
            // A square target takes a size with a whole root: 25 slices fill 5 × 5 tiles exactly.
            // All target sizes differ from the source sizes 17, 16 and 9, so each conversion also
            // resamples.
            const size_t size = kind == CLut::lut2d ? 25 : 33;
            CLutTransform converted(q(), *source, kind, size, space, TSLN_FromStream, false, kLibrary);
            SCOPED_TRACE(testing::Message() << "from kind " << source->get_lut_type() << " to " << kind
                                            << " via " << converted.get_function_name());
            ASSERT_NE(converted.get_texture(), nullptr);
            EXPECT_EQ(converted.get_lut_type(), kind);
            EXPECT_EQ(converted.get_lut_size(), size);
            const auto lut = texels_of(converted.get_texture());
            if (kind == CLut::lut1d) {
                // The tolerance leaves room for 16-bit floats, whose step just below 1 is about
                // 0.0005.
                for (size_t i = 0; i < size; ++i)
                    for (int k = 0; k < 3; ++k) EXPECT_NEAR(lut[i * 4 + k], float(i) / float(size - 1), 1e-3);
            } else if (kind == CLut::lut2d) {
                // Compared texel by texel with an identity made directly in that kind and size, so
                // the tile layout and alpha are checked too.
                CLut2DIdentity expected(q(), size, false, kLibrary);
                const auto want = texels_of(expected.get_texture());
                ASSERT_EQ(lut.size(), want.size());
                for (size_t i = 0; i < lut.size(); ++i) ASSERT_NEAR(lut[i], want[i], 1e-3) << i;
            } else {
                for (const auto& c : probe_colours()) {
                    const auto v = lookup(lut, size, c);
                    // A 1D source is exact per channel; the others are linear between identity entries.
                    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c[k], 1e-3);
                }
            }
        }
    }
}

TEST_F(CLutTest, ASquareSourceConvertsToA3DLutOfItsSize) {
    CLut2DIdentity square(q(), 64, false, kLibrary);
    // A size of 0 asks for the source's own size, here 64.
    CLutTransform converted(q(), square, CLut::lut3d, 0, _TSLN_StreamSpace_{}, TSLN_FromStream, false,
                            kLibrary);
    EXPECT_EQ(converted.get_function_name(), "kernel_convert2DLut_to_3DLut");
    EXPECT_EQ(converted.get_lut_size(), 64u);
    EXPECT_EQ(converted.get_lut_type(), CLut::lut3d);
    EXPECT_EQ(converted.get_texture()->get_width(), 64u);
    EXPECT_EQ(converted.get_texture()->get_depth(), 64u);
    // With no format passed, a 3D target takes the static one; the last argument of the next
    // conversion overrides it.
    EXPECT_EQ(converted.get_texture()->get_pixel_format(), Command::pixel_format_3d);
    // A target asked for in 32-bit floats holds the identity's entries exactly.
    CLutTransform precise(q(), square, CLut::lut3d, 0, _TSLN_StreamSpace_{}, TSLN_FromStream, false, kLibrary,
                          TextureDesc::rgba32float);
    ASSERT_EQ(precise.get_texture()->get_pixel_format(), TextureDesc::rgba32float);
    const auto lut = texels_of(precise.get_texture());
    for (size_t i = 0; i < 64; ++i) EXPECT_NEAR(lut[i * 4], float(i) / 63.0f, 1e-6) << i;
}

TEST_F(CLutTest, AHaldImageIsReadAsThe3DLutItIs) {
    // A Hald image of level 2: 8 × 8 texels, the entries of a 4-point 3D LUT in order.
    const size_t n = 4;
    // 4 × 4 × 4 = 64 entries fill the 8 × 8 texels. Red runs backwards, so a result that was
    // merely an identity would fail the check on red.
    std::vector<float> entries;
    for (size_t b = 0; b < n; ++b)
        for (size_t g = 0; g < n; ++g)
            for (size_t r = 0; r < n; ++r)
                entries.insert(entries.end(), {1.0f - r / 3.0f, g / 3.0f, b / 3.0f, 1.0f});
    TextureDesc desc;
    desc.width = 8;
    desc.height = 8;
    // The size given is the 4 points along a side of the LUT, not the image's width of 8.
    TextureLut hald(TextureHolder::Make(q(), desc, entries.data()), n, CLut::hald);
    CLutTransform converted(q(), hald, CLut::lut3d, 0, _TSLN_StreamSpace_{}, TSLN_FromStream, false,
                            kLibrary);
    EXPECT_EQ(converted.get_function_name(), "kernel_resample3DLut_to_3DLut");
    const auto lut = texels_of(converted.get_texture());
    for (const auto& c : probe_colours()) {
        const auto v = lookup(lut, n, c);
        EXPECT_NEAR(v[0], 1.0f - c[0], 1e-3);
        EXPECT_NEAR(v[2], c[2], 1e-3);
    }
}

TEST_F(CLutTest, KindsOutsideTheTableMakeNothing) {
    CLut3DIdentity identity(q(), 2, false, kLibrary);
    // The constructor does not report a kind it cannot make: the transform exists with a null
    // texture, so users have to test the texture before reading it.
    CLutTransform none(q(), identity, CLut::hald, 0, _TSLN_StreamSpace_{}, TSLN_FromStream, false, kLibrary);
    EXPECT_EQ(none.get_texture(), nullptr);
    EXPECT_EQ(none.get_channels(), 0u);
    EXPECT_EQ(none.get_function_name(), "kernel_passthrough");
}

// The transform's space is its own copy: the caller's record may go away.
TEST_F(CLutTest, TheTransformKeepsItsSpaceByValue) {
    CLut3DIdentity identity(q(), 2, false, kLibrary);
    auto space = std::make_unique<_TSLN_StreamSpace_>();
    space->id.assign("kept_space");
    CLutTransform converted(q(), identity, CLut::lut3d, 0, *space, TSLN_ToStream, false, kLibrary);
    // Destroyed before the transform is asked for its space, so a kept reference or pointer would
    // be left dangling here.
    space.reset();
    EXPECT_EQ(converted.get_space().id, "kept_space");
    EXPECT_EQ(converted.get_direction(), TSLN_ToStream);
}

TEST_F(CLutTest, ASquareImageReportsTheSizeOfItsWidth) {
    CLutSquareInput input(q());
    EXPECT_EQ(input.get_lut_size(), 0u);
    EXPECT_EQ(input.get_channels(), 0u);
    std::vector<uint8_t> png;
    ASSERT_TRUE(cv::imencode(".png", cv::Mat(512, 512, CV_8UC3, cv::Scalar(10, 20, 30)), png));
    ASSERT_FALSE(input.load_from_image(png));
    // A width of s³ holds s² slices in s × s tiles: 512 = 8³ gives 64, and below 125 = 5³ gives 25
    // and 4096 = 16³ gives 256.
    EXPECT_EQ(input.get_lut_size(), 64u);
    EXPECT_EQ(input.get_lut_type(), CLut::lut2d);
    // Three bytes that are no image give an error, and the 64-point table loaded before stays.
    EXPECT_NE(input.load_from_image(std::vector<uint8_t>{1, 2, 3}).value(), 0);
    EXPECT_EQ(input.get_lut_size(), 64u);
    std::vector<float> data(125 * 125 * 4, 0.5f);
    ASSERT_FALSE(input.load_from_data(data, 125, 125));
    EXPECT_EQ(input.get_lut_size(), 25u);
    EXPECT_EQ(clut::square_lut_size(0), 0u);
    EXPECT_EQ(clut::square_lut_size(4096), 256u);
}

TEST_F(CLutTest, CubeTextBecomesA3DLut) {
    CLutCubeInput lut(q());
    // Eight rows for 2 × 2 × 2 entries, red fastest. The last row is entry 7, the white corner,
    // and is deliberately not white so that its place can be told.
    std::istringstream text("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n0.5 0.25 1\n");
    text >> lut;
    EXPECT_FALSE(text.fail());
    EXPECT_EQ(lut.get_lut_size(), 2u);
    EXPECT_EQ(lut.get_texture()->get_type(), TextureDesc::i3d);
    const auto texels = texels_of(lut.get_texture());
    EXPECT_EQ(texels[7 * 4 + 0], 0.5f);
    EXPECT_EQ(texels[7 * 4 + 1], 0.25f);

    std::istringstream bad("LUT_3D_SIZE 2\n0 0\n");
    // A row with two numbers makes the extraction throw, and the table keeps the size it had from
    // the good text.
    EXPECT_THROW(bad >> lut, Error);
    EXPECT_EQ(lut.get_lut_size(), 2u);
    // Two points to a side need 8 × 4 = 32 floats; 28 are refused with 503 and the earlier table
    // is kept.
    EXPECT_EQ(lut.load_from_data(std::vector<float>(4 * 7), 2).value(), 503);
    EXPECT_EQ(lut.get_lut_size(), 2u);
}
