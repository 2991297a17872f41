/*
 * Tests how `TextureInput` turns encoded images, raw floats and streams into textures. Images are
 * made in memory with OpenCV, encoded losslessly, loaded and read back, so channel order, row
 * order and scaling can be compared with known pixels. Failed loads are told apart by their error
 * values, and a refused load must leave the earlier texture in place. Where a texture keeps 8
 * bits, a `PassKernel` first copies it into a float texture, because the read-back expects floats.
 */
#include "gpu/io/texture_input.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/passes/pass_kernel.h"
#include "gpu_fixture.h"
#include "installed_library.h"

using namespace tamsolen;

namespace {

// The extension picks the codec. It has to be a lossless one, since the tests compare exact pixel
// values.
std::vector<uint8_t> encoded(const cv::Mat& image, const std::string& extension) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(cv::imencode(extension, image, bytes));
    return bytes;
}

std::vector<float> contents(const std::shared_ptr<TextureHolder>& t) {
    std::vector<float> v;
    EXPECT_FALSE(t->get_contents(v));
    return v;
}

// The start of a PNG whose header declares width × height; no picture data follows.
std::vector<uint8_t> png_header(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores these numbers with the high byte first: 100000 becomes 00 01 86 A0.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    // Bit depth 8, colour type 6 (RGBA), then zeros for compression, filter and interlace; the
    // last four bytes fill the place of the checksum.
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

using TextureInputTest = test::QueueFixture;

}  // namespace

TEST_F(TextureInputTest, AGreyRowBecomesA1DTextureScaledBy256) {
    cv::Mat grey(1, 16, CV_8UC1);
    // Spreads 16 steps over the whole byte range, from 0 to 15 * 17 = 255.
    for (int x = 0; x < 16; ++x) grey.at<uint8_t>(0, x) = uint8_t(x * 17);
    TextureInput input(q());
    ASSERT_FALSE(input.load_from_image(encoded(grey, ".png")));
    const auto& t = input.get_texture();
    EXPECT_EQ(t->get_type(), TextureDesc::i1d);
    EXPECT_EQ(t->get_pixel_format(), TextureDesc::rgba32float);
    EXPECT_EQ(t->get_width(), 16u);
    const auto texels = contents(t);
    for (int x = 0; x < 16; ++x) {
        const float v = float(x * 17) / 256.0f;
        EXPECT_EQ(texels[x * 4 + 0], v);
        EXPECT_EQ(texels[x * 4 + 1], v);
        EXPECT_EQ(texels[x * 4 + 2], v);
        // The image has no alpha, so opaque is filled in and scaled like the colours: 255 / 256.
        EXPECT_EQ(texels[x * 4 + 3], 0.99609375f);
    }
}

TEST_F(TextureInputTest, SixteenBitColourKeepsChannelOrderAndRowOrder) {
    cv::Mat bgr(2, 3, CV_16UC3, cv::Scalar(0, 0, 0));
    // OpenCV orders channels blue, green, red, so this value must turn up as the third float of
    // the first texel: 65535 / 65536.
    bgr.at<cv::Vec3w>(0, 0) = {65535, 0, 0};  // blue
    bgr.at<cv::Vec3w>(1, 2) = {0, 0, 32768};  // red, last row
    TextureInput input(q());
    ASSERT_FALSE(input.load_from_image(encoded(bgr, ".png")));
    EXPECT_EQ(input.get_texture()->get_type(), TextureDesc::i2d);
    const auto texels = contents(input.get_texture());
    EXPECT_EQ(texels[2], 0.9999847412109375f);
    EXPECT_EQ(texels[0], 0.0f);
    EXPECT_EQ(texels[3], 1.0f - 1.0f / 65536.0f);
    // Row 1, column 2 of a 3-wide image is texel 5, so red is float 20; 32768 / 65536 is exactly
    // 0.5.
    EXPECT_EQ(texels[(1 * 3 + 2) * 4 + 0], 0.5f);
}

TEST_F(TextureInputTest, RefusedImagesKeepThePreviousTexture) {
    TextureInput input(q());
    ASSERT_FALSE(input.load_from_image(encoded(cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3)), ".png")));
    const auto before = input.get_texture();

    const Error depth = input.load_from_image(encoded(cv::Mat(2, 2, CV_16SC1, cv::Scalar(-5)), ".tiff"));
    EXPECT_EQ(depth.value(), 300);
    EXPECT_EQ(depth.message(), "Tamsolen error: Image pixel depth is not supported");

    // PAM can carry grey plus alpha, a two-channel image. The string is built from a literal and
    // would end at a zero byte, so the pixel bytes must not contain one.
    const std::string pam =
        "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n"
        "\x10\xff\x20\x80";
    const Error channels = input.load_from_image(reinterpret_cast<const uint8_t*>(pam.data()), pam.size());
    EXPECT_EQ(channels.value(), 300);
    EXPECT_EQ(channels.message(), "Tamsolen error: Image channels depth is not supported");

    EXPECT_EQ(input.load_from_image(std::vector<uint8_t>{}).value(), 400);
    EXPECT_EQ(
        input.load_from_image(std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'}).value(),
        400);
    // Equal pointers: none of the four refusals replaced the texture.
    EXPECT_EQ(input.get_texture(), before);
}

TEST_F(TextureInputTest, AnImageBeyondTheTextureLimitIsRefusedFromItsHeader) {
    TextureInput input(q());
    // Only the header exists: decoding would fail differently, so the refusal comes first.
    const Error wide = input.load_from_image(png_header(100000, 4));
    EXPECT_EQ(wide.value(), 300);
    EXPECT_NE(wide.message().find("exceeds the texture limit"), std::string::npos) << wide.message();
    EXPECT_EQ(input.get_texture(), nullptr);
    // The same limit applied to the height.
    EXPECT_EQ(input.load_from_image(png_header(4, 100000)).value(), 300);
    // A header within the limits goes on to the decoder, which finds no picture.
    EXPECT_EQ(input.load_from_image(png_header(4, 4)).value(), 400);
}

// Kept at their own precision, 8-bit images hold a quarter of the float texture's bytes and read as
// value / 255; images of more bits still become floats.
TEST_F(TextureInputTest, EightBitImagesCanKeepTheirEightBits) {
    TextureInput input(q());
    // Red 255, green 128, blue 0 in OpenCV's order, so the texel reads 1, 128/255, 0, 129/255. All
    // four values differ, which exposes any swapped channels.
    const cv::Mat bgra(2, 3, CV_8UC4, cv::Scalar(0, 128, 255, 129));  // blue, green, red, alpha
    ASSERT_FALSE(input.load_from_image(encoded(bgra, ".png"), TextureInput::Precision::as_decoded));
    const auto texture = input.get_texture();
    EXPECT_EQ(texture->get_pixel_format(), TextureDesc::rgba8unorm);
    // 24 bytes, where the float format would take 96.
    EXPECT_EQ(texture->get_length(), 2u * 3u * 4u);

    TextureDesc wide;
    wide.width = 3;
    wide.height = 2;
    auto floats = wide.make(q());
    PassKernel(q(), texture, floats, true, test::kInstalledLibrary).process();
    const auto v = contents(floats);
    EXPECT_EQ((std::vector<float>(v.begin(), v.begin() + 4)),
              (std::vector<float>{1.0f, 128.0f / 255.0f, 0.0f, 129.0f / 255.0f}));

    // Turned bottom up, the image's last row comes first.
    cv::Mat rows(2, 1, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    rows.at<cv::Vec4b>(1, 0) = cv::Vec4b(0, 0, 255, 255);  // red at the bottom
    ASSERT_FALSE(input.load_from_image(encoded(rows, ".png"), TextureInput::Precision::as_decoded,
                                       TextureInput::RowOrder::bottom_up));
    TextureDesc pair;
    pair.width = 1;
    pair.height = 2;
    auto upright = pair.make(q());
    PassKernel(q(), input.get_texture(), upright, true, test::kInstalledLibrary).process();
    EXPECT_EQ(contents(upright)[0], 1.0f);
    // Float 4 is the red of the second texel, the black row that was on top in the image.
    EXPECT_EQ(contents(upright)[4], 0.0f);

    ASSERT_FALSE(input.load_from_image(encoded(cv::Mat(2, 2, CV_16UC4, cv::Scalar(1, 2, 3, 4)), ".png"),
                                       TextureInput::Precision::as_decoded));
    EXPECT_EQ(input.get_texture()->get_pixel_format(), TextureDesc::rgba32float);
}

TEST_F(TextureInputTest, DataShapesTheTexture) {
    TextureInput input(q());
    // 32 floats are 8 texels, which fits each shape below: 2 × 2 × 2, 8 × 1 and 4 × 2. The number
    // of dimensions above one decides the texture type.
    std::vector<float> data(2 * 2 * 2 * 4, 0.5f);
    ASSERT_FALSE(input.load_from_data(data, 2, 2, 2));
    EXPECT_EQ(input.get_texture()->get_type(), TextureDesc::i3d);
    EXPECT_EQ(input.get_depth(), 2u);
    ASSERT_FALSE(input.load_from_data(data, 8, 1));
    EXPECT_EQ(input.get_texture()->get_type(), TextureDesc::i1d);
    ASSERT_FALSE(input.load_from_data(data, 4, 2));
    EXPECT_EQ(input.get_texture()->get_type(), TextureDesc::i2d);
    EXPECT_EQ(input.get_length(), data.size() * sizeof(float));
    EXPECT_EQ(contents(input.get_texture()), data);
}

TEST_F(TextureInputTest, WidthOnlyAndShortDataAreRefused) {
    TextureInput input(q());
    // 16 floats make 4 texels, so 4 × 1 fits exactly while 5 × 1 would need 20.
    std::vector<float> data(4 * 4, 1.0f);
    ASSERT_FALSE(input.load_from_data(data, 4, 1));
    const auto before = input.get_texture();
    // Refused although the data would suffice for one row: the height has to be given explicitly.
    const Error width_only = input.load_from_data(data, 4);
    EXPECT_EQ(width_only.value(), 300);
    EXPECT_EQ(input.load_from_data(data.data(), 4).value(), 300);
    // The vector is one entry short of the description: refused instead of read past its end.
    EXPECT_EQ(input.load_from_data(data, 5, 1).value(), 503);
    // The product 2^62 * 2^62 wraps to 0 in 64 bits, so a size check on the plain product would
    // pass. The overflow itself has to be detected.
    EXPECT_EQ(input.load_from_data(data, size_t(1) << 62, size_t(1) << 62, 4).value(), 503);
    EXPECT_EQ(input.load_from_data(nullptr, 4, 1, 1).value(), 300);
    EXPECT_EQ(input.get_texture(), before);
}

TEST_F(TextureInputTest, TheStreamOperatorLoadsOrThrowsTheDecoderText) {
    TextureInput input(q());
    const auto png = encoded(cv::Mat(3, 2, CV_8UC4, cv::Scalar(0, 64, 128, 255)), ".png");
    // Built from iterators because PNG data contains zero bytes, at which a string made from a
    // plain pointer would stop.
    std::istringstream image(std::string(png.begin(), png.end()));
    image >> input;
    EXPECT_EQ(input.get_width(), 2u);
    EXPECT_EQ(input.get_height(), 3u);
    EXPECT_EQ(contents(input.get_texture())[0], 0.5f);  // red was the third channel

    std::istringstream junk("no image here");
    // Written as try and catch, since both the code and the text of the exception are examined;
    // FAIL covers the case that nothing is thrown.
    try {
        junk >> input;
        FAIL() << "no exception";
    } catch (const std::ios_base::failure& e) {
        EXPECT_EQ(e.code(), std::io_errc::stream);
        EXPECT_NE(std::string(e.what()).find("OpenCV"), std::string::npos) << e.what();
    }
}
