// Host frames to textures and back, in host memory and in device buffers, at both precisions.
#include "gpu/io/transfer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gpu/filter.h"
#include "gpu/metal/command.h"
#include "gpu/passes/pass_kernel.h"
#include "gpu_fixture.h"
#include "installed_library.h"
#include "metallib/half.h"
#include "mtl/device.h"

using namespace tamsolen;
using test::floats_of;
using test::frame_desc;
using test::kInstalledLibrary;

namespace {

const std::string kTestLibrary = TEST_KERNEL_LIBRARY;
// 0.1 rounded to half precision and widened again: 1638 / 16384.
const float kHalfOfPointOne = 0.0999755859375f;

// A host-memory image: `width` × `height` pixels with `padding` floats after each row, bounds
// starting at (x1, y1). Pixels outside the image rows are a sentinel that must never change.
class VectorImage final : public HostImage {
  public:
    static constexpr float kSentinel = -777.0f;
    // The stride counts floats, not bytes. Eight extra floats leave a guard of four before the
    // first row and four after the last: a 5 by 3 image with padding 6 has a stride of 26 and 26 *
    // 3 + 8 = 86 floats of storage.
    VectorImage(int width, int height, int padding = 0, int x1 = 10, int y1 = 20, bool bottom_up = false)
        : width_(width),
          height_(height),
          stride_(width * 4 + padding),
          bounds_{x1, y1, x1 + width, y1 + height},
          bottom_up_(bottom_up),
          storage_(size_t(stride_) * height + 8, kSentinel) {}

    Bounds get_bounds() const override { return bounds_; }
    // For a bottom-up image the step is negative, so adding it to the address of row y gives row y
    // + 1 in either layout.
    ptrdiff_t get_row_bytes() const override {
        return (bottom_up_ ? -1 : 1) * ptrdiff_t(stride_) * ptrdiff_t(sizeof(float));
    }
    void* get_pixel_data() const override {
        float* first = const_cast<float*>(storage_.data()) + 4;  // a guard before the pixels
        // The returned address is that of row 0, which lies last in memory when rows run upwards.
        // With a stride of 26 and three rows, row 0 starts at float 4 + 52 = 56 and row 2 at float
        // 4.
        return bottom_up_ ? first + size_t(stride_) * (height_ - 1) : first;
    }
    float* pixel(int x, int y) {
        // The cast of sizeof keeps the division signed; dividing by a plain size_t would turn the
        // negative step of a bottom-up image into a huge positive number.
        return static_cast<float*>(get_pixel_data()) + y * get_row_bytes() / ptrdiff_t(sizeof(float)) + x * 4;
    }
    void fill(float (*value)(int x, int y, int c)) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                for (int c = 0; c < 4; ++c) pixel(x, y)[c] = value(x, y, c);
    }
    // Every float that is not a pixel of the image still holds the sentinel.
    bool only_pixels_written() {
        // Pixels are marked through pixel(), which follows the row direction, so what stays
        // unmarked is exactly the two guards and the padding after each row.
        std::vector<bool> is_pixel(storage_.size(), false);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                for (int c = 0; c < 4; ++c) is_pixel[size_t(pixel(x, y) + c - storage_.data())] = true;
        for (size_t i = 0; i < storage_.size(); ++i)
            if (!is_pixel[i] && storage_[i] != kSentinel) return false;
        return true;
    }

  private:
    // The stride must stay declared before the storage: members are initialized in declaration
    // order, and the storage takes its size from the stride.
    int width_, height_, stride_;
    Bounds bounds_;
    bool bottom_up_;
    std::vector<float> storage_;
};

// A column adds 0.125, a row 10 and a channel 0.01, so in small frames a mixed-up position shows
// as a wrong value. For example, pixel (1, 2) in channel 3 is 0.125 + 20 + 0.03 - 3 = 17.155.
float pattern(int x, int y, int c) {
    return float(x) * 0.125f + float(y) * 10.0f + float(c) * 0.01f - 3.0f;
}

// A host image that lives in a device buffer, tightly packed.
class DeviceImage final : public HostImage {
  public:
    DeviceImage(mtl::Device* device, int width, int height, const std::vector<float>& pixels)
        : width_(width),
          height_(height),
          buffer_(mtl::adopt(device->newBufferWithBytes(pixels.data(), pixels.size() * sizeof(float),
                                                        mtl::ResourceStorageModeShared))) {}
    Bounds get_bounds() const override { return {0, 0, width_, height_}; }
    ptrdiff_t get_row_bytes() const override { return ptrdiff_t(width_) * 16; }
    // This is the buffer object, not the address of its floats, so code given this image must be
    // told that the pixels are on the device. Tests read the content through floats() instead.
    void* get_pixel_data() const override { return buffer_.get(); }
    const float* floats() const { return static_cast<const float*>(buffer_->contents()); }

  private:
    int width_, height_;
    mtl::Ref<mtl::Buffer> buffer_;
};

struct TransferTest : test::QueueFixture {
    // The pipeline cache is static and keyed by queue, so it outlives the fixture. Erasing this
    // queue's entry keeps a sabotaged pipeline from being found by a later test whose queue
    // happens to get the same address.
    ~TransferTest() override { metal::Function::pipelineCache_.erase(q()); }
    // Makes `kernel_name` on this queue dispatch a function that cannot take its arguments, so that
    // any dispatch of it fails loudly.
    void sabotage(const std::string& kernel_name) {
        // Overwrites the cache entry, whether or not the real pipeline is already there. The
        // lookup by queue and name then finds a pipeline built from a different kernel.
        metal::Function::pipelineCache_[q()][kernel_name] =
            metal::Function::make_pipeline(device, "kernel_prefixed_copy", kTestLibrary);
    }
};

TEST_F(TransferTest, FullPrecisionDeviceImageIsUploadedByABlitAndNoKernel) {
    const auto pixels = test::constant_frame(6, 4, 0.1f, 0.2f, 0.3f, 0.4f);
    Image image(std::make_shared<DeviceImage>(device, 6, 4, pixels));
    // Planted before the upload, so correct pixels afterwards prove that the kernel was never
    // dispatched.
    sabotage(Rgba2Texture::kKernelName);
    // The first flag says that the pixels are in a device buffer, the second asks for a half
    // precision texture.
    Image2Texture upload(q(), image, true, false, false, kInstalledLibrary);
    const auto texture = upload.get_texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->get_pixel_format(), TextureDesc::rgba32float);
    EXPECT_EQ(floats_of(texture), pixels);
}

TEST_F(TransferTest, HalfPrecisionDeviceImageGoesThroughTheKernel) {
    const auto pixels = test::constant_frame(6, 4, 0.1f, 0.2f, 0.3f, 0.4f);
    Image image(std::make_shared<DeviceImage>(device, 6, 4, pixels));
    Image2Texture upload(q(), image, true, true, false, kInstalledLibrary);
    const auto texture = upload.get_texture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->get_pixel_format(), TextureDesc::rgba16float);

    // Back into a float host image: 32-bit floats, 0.1 rounded to half precision.
    std::vector<float> out(6 * 4 * 4, -1.0f);
    // The half flag is off, yet the half texture still arrives as 32-bit floats: a download to
    // host memory looks at the texture's own format. A device target behaves differently and
    // refuses this combination.
    RgbaFromTexture download(q(), out.data(), texture, false, false, false, kInstalledLibrary);
    ASSERT_FALSE(download.get_error()) << download.get_error().message();
    EXPECT_EQ(out[0], kHalfOfPointOne);
    EXPECT_EQ(out.back(), tsln::kl::half_to_float(tsln::kl::float_to_half(0.4f)));

    sabotage(Rgba2Texture::kKernelName);
    // The helper returns this text when nothing was thrown, so a different result means that the
    // upload failed. The same upload worked before the sabotage, which shows that it depends on
    // the kernel.
    EXPECT_NE(
        test::runtime_error_of([&] { Image2Texture(q(), image, true, true, false, kInstalledLibrary); }),
        "no exception of the expected type");
}

TEST_F(TransferTest, HalfPrecisionHostImageReadsTheWholeFrame) {
    // The bounds start at (10, 20) by default. The frame must still be read from its own first
    // pixel, without using the origin as an offset into the data.
    auto host = std::make_shared<VectorImage>(7, 5);
    host->fill(pattern);
    Image image(host);
    Image2Texture upload(q(), image, false, true, false, kInstalledLibrary);
    std::vector<float> out(7 * 5 * 4);
    RgbaFromTexture download(q(), out.data(), upload.get_texture(), false, true, false, kInstalledLibrary);
    ASSERT_FALSE(download.get_error());
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(out[size_t((y * 7 + x) * 4 + c)],
                          tsln::kl::half_to_float(tsln::kl::float_to_half(pattern(x, y, c))))
                    << x << "," << y;
}

TEST_F(TransferTest, HalfTextureIntoADeviceImageConvertsWithTheKernelAndFailsWithoutIt) {
    std::vector<float> half_pixels(4 * 4 * 4, 0.1f);
    // The input is ordinary 32-bit floats despite its name; the half flag makes the upload store
    // them as rgba16float.
    Rgba2Texture fill(q(), half_pixels.data(), 4, 4, false, true, false, kInstalledLibrary);

    auto target = std::make_shared<DeviceImage>(device, 4, 4, std::vector<float>(64, 5.0f));
    Image image(target);
    // The texture holds halves, but the half flag is off and the target is a device buffer, so the
    // download reports 300 and leaves the buffer as it was. The next download differs only in that
    // flag and converts.
    ImageFromTexture refused(q(), image, fill.get_texture(), true, false, false, kInstalledLibrary);
    EXPECT_EQ(refused.get_error().value(), 300);
    EXPECT_EQ(target->floats()[0], 5.0f);

    ImageFromTexture converted(q(), image, fill.get_texture(), true, true, false, kInstalledLibrary);
    ASSERT_FALSE(converted.get_error());
    EXPECT_EQ(target->floats()[0], kHalfOfPointOne);
    EXPECT_EQ(target->floats()[63], kHalfOfPointOne);
}

TEST_F(TransferTest, HostChainHostRoundTripAtFullPrecisionIsByteIdentical) {
    auto in = std::make_shared<VectorImage>(9, 6);
    // The exponent runs from -20 to 19, so many values do not fit a half. At x = 5, y = 1, c = 1
    // the sum is 39, and 7.635 is scaled by 2^19 to about four million. Any detour through half
    // precision would show.
    in->fill([](int x, int y, int c) { return std::ldexp(pattern(x, y, c), (x * 7 + y * 3 + c) % 40 - 20); });
    // Negative zero compares equal to zero, so only the byte comparison at the end can tell
    // whether its sign survived.
    in->pixel(1, 1)[0] = -0.0f;
    Image source_image(in);
    Image2Texture upload(q(), source_image, false, false, false, kInstalledLibrary);
    auto source = upload.get_texture();
    // Made from the source's own description, so both ends of the chain have the same size and
    // format.
    auto destination = source->get_desc().make(q());

    Filter chain(q(), source, destination, false, kInstalledLibrary);
    chain.add(std::make_shared<PassKernel>(q(), false, kInstalledLibrary), true, false)
        .add(std::make_shared<PassKernel>(q(), false, kInstalledLibrary), true, false);
    chain.process();

    auto out = std::make_shared<VectorImage>(9, 6);
    Image output_image(out);
    ImageFromTexture download(q(), output_image, destination, false, false, false, kInstalledLibrary);
    ASSERT_FALSE(download.get_error());
    // One row is nine pixels of 16 bytes.
    for (int y = 0; y < 6; ++y) ASSERT_EQ(std::memcmp(out->pixel(0, y), in->pixel(0, y), 9 * 16), 0) << y;
}

TEST_F(TransferTest, PaddedAndBottomUpRowsAreUploadedRowByRow) {
    for (bool bottom_up : {false, true}) {
        // Each row has 20 floats of pixels and 6 of padding. Copying the frame as one block would
        // shift row 1 by 6 floats, and the bottom-up case would also start from the wrong end.
        auto host = std::make_shared<VectorImage>(5, 3, 6, 0, 0, bottom_up);
        host->fill(pattern);
        Image image(host);
        Image2Texture upload(q(), image, false, false, false, kInstalledLibrary);
        const auto out = floats_of(upload.get_texture());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(out[size_t((y * 5 + x) * 4 + 2)], pattern(x, y, 2)) << bottom_up;
    }
}

// Values where a half conversion may go wrong: ties, subnormals, the top of the range, infinities
// and NaNs with payloads (which the conversion makes canonical).
float awkward(int x, int y, int c) {
    static const uint32_t bits[] = {0x00000000u, 0x80000000u, 0x3f800000u, 0x3dcccccdu, 0x33800000u,
                                    0x33000001u, 0x387fc000u, 0x477fe000u, 0x477fefffu, 0x477ff000u,
                                    0x49742400u, 0x7f800000u, 0xff800000u, 0x7fc00000u, 0x7f800001u,
                                    0xffc12345u, 0x3eaaaaabu, 0x45001000u, 0xc5003000u};
    constexpr int count = int(sizeof bits / sizeof bits[0]);
    // Neighbouring components take neighbouring entries, and each row starts 7 further on, so a
    // value meets different columns and channels. The modulus is five more than the table's 19
    // entries, which mixes in ordinary numbers: in row 0, x = 4 with c = 2 gives 18, the last
    // entry, while x = 5 with c = 0 gives 20 and falls to pattern().
    const int i = (x * 4 + c + y * 7) % (count + 5);
    return i < count ? std::bit_cast<float>(bits[i]) : pattern(x, y, c);
}

// Half frames go between the host's rows and the texture in one pass; every layout a host may
// give (padded rows, rows running upwards, a frame large enough to spread over the cores) rounds
// and widens bit for bit as the software conversion does, and writes nothing outside its rows.
TEST_F(TransferTest, HalfFramesOfEveryRowLayoutConvertBitForBit) {
    struct Case {
        int width, height, padding;
        bool bottom_up;
    };
    for (const Case c :
         {Case{7, 5, 0, false}, Case{7, 5, 3, false}, Case{5, 3, 6, true}, Case{611, 433, 2, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " padding " << c.padding
                                        << (c.bottom_up ? " bottom-up" : ""));
        auto in = std::make_shared<VectorImage>(c.width, c.height, c.padding, 0, 0, c.bottom_up);
        in->fill(awkward);
        Image source(in);
        Image2Texture upload(q(), source, false, true, false, kInstalledLibrary);
        auto texture = upload.get_texture();
        std::vector<uint16_t> halves(size_t(c.width) * c.height * 4);
        // The stored halves are read raw so that the upload is checked by itself; comparing only
        // the final floats could let an error in one direction hide one in the other.
        ASSERT_FALSE(texture->get_contents(halves.data(), halves.size() * sizeof(uint16_t)));

        auto out = std::make_shared<VectorImage>(c.width, c.height, c.padding, 0, 0, c.bottom_up);
        Image target(out);
        ImageFromTexture download(q(), target, texture, false, true, false, kInstalledLibrary);
        ASSERT_FALSE(download.get_error()) << download.get_error().message();
        EXPECT_TRUE(out->only_pixels_written());
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    const uint16_t half = tsln::kl::float_to_half(in->pixel(x, y)[ch]);
                    ASSERT_EQ(halves[size_t((y * c.width + x) * 4 + ch)], half) << x << "," << y;
                    // Compared as bits because a NaN is unequal even to itself, and because zeros
                    // of opposite sign compare equal.
                    ASSERT_EQ(std::bit_cast<uint32_t>(out->pixel(x, y)[ch]),
                              std::bit_cast<uint32_t>(tsln::kl::half_to_float(half)))
                        << x << "," << y;
                }
    }
}

// Half frames in device buffers go through the kernels, whose rows round and widen bit for bit as
// the software conversion does, over frames of one group and of many.
TEST_F(TransferTest, HalfFramesInDeviceBuffersConvertBitForBit) {
    for (const auto& [width, height] : {std::pair{7, 5}, std::pair{611, 433}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        std::vector<float> pixels(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) pixels[size_t((y * width + x) * 4 + c)] = awkward(x, y, c);
        Image source(std::make_shared<DeviceImage>(device, width, height, pixels));
        Image2Texture upload(q(), source, true, true, false, kInstalledLibrary);
        const auto texture = upload.get_texture();
        ASSERT_TRUE(texture);
        std::vector<uint16_t> halves(pixels.size());
        ASSERT_FALSE(texture->get_contents(halves.data(), halves.size() * sizeof(uint16_t)));

        // The target starts with a constant fill, so components the kernel fails to write are
        // caught by the comparison below.
        auto out =
            std::make_shared<DeviceImage>(device, width, height, std::vector<float>(pixels.size(), 5.0f));
        Image target(out);
        // The half flag is required here: without it, a half texture is refused for a device
        // target.
        ImageFromTexture download(q(), target, texture, true, true, false, kInstalledLibrary);
        ASSERT_FALSE(download.get_error()) << download.get_error().message();
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint16_t half = tsln::kl::float_to_half(pixels[i]);
            ASSERT_EQ(halves[i], half) << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(out->floats()[i]),
                      std::bit_cast<uint32_t>(tsln::kl::half_to_float(half)))
                << i;
        }
    }
}

TEST_F(TransferTest, AnOutputOfOtherBoundsReceivesTheCommonPartAndNothingOutsideIt) {
    std::vector<float> pixels(6 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 4; ++c) pixels[size_t((y * 6 + x) * 4 + c)] = pattern(x, y, c);
    auto texture = TextureHolder::Make(q(), frame_desc(6, 4), pixels.data());

    struct Case {
        int width, height, padding;
        TextureDesc::PixelFormat format;
    };
    // The texture is 6 by 4. The targets are smaller, larger and of equal size with padded rows,
    // and the larger one is repeated with a half texture, because that path converts while it
    // copies.
    for (const Case c : {Case{3, 2, 0, TextureDesc::rgba32float}, Case{8, 7, 3, TextureDesc::rgba32float},
                         Case{6, 4, 5, TextureDesc::rgba32float}, Case{8, 7, 3, TextureDesc::rgba16float}}) {
        auto source =
            c.format == TextureDesc::rgba32float
                ? texture
                : Rgba2Texture(q(), pixels.data(), 6, 4, false, true, false, kInstalledLibrary).get_texture();
        auto host = std::make_shared<VectorImage>(c.width, c.height, c.padding);
        // Two markers separate two mistakes: 42 must survive in pixels of the image that the
        // texture does not cover, and the sentinel must survive in the padding and guards.
        host->fill([](int, int, int) { return 42.0f; });
        Image image(host);
        ImageFromTexture download(q(), image, source, false, false, false, kInstalledLibrary);
        ASSERT_FALSE(download.get_error()) << download.get_error().message();
        EXPECT_TRUE(host->only_pixels_written()) << c.width << "x" << c.height;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Covers the half texture inside the common part and both formats outside it.
                // Inside, a float texture must match the pattern exactly, without the rounding,
                // and is compared separately.
                const float expected =
                    x < 6 && y < 4 ? tsln::kl::half_to_float(tsln::kl::float_to_half(pattern(x, y, 1)))
                                   : 42.0f;
                if (c.format == TextureDesc::rgba32float && x < 6 && y < 4)
                    ASSERT_EQ(host->pixel(x, y)[1], pattern(x, y, 1));
                else
                    ASSERT_EQ(host->pixel(x, y)[1], expected) << x << "," << y;
            }
    }
}

TEST_F(TransferTest, DownloadFailuresAreReturnedAndLeaveTheImage) {
    // An integer texture gives 300 and a missing one 502. Both are read from get_error() after
    // construction, so a failed download does not throw.
    auto texture = TextureHolder::Make(q(), frame_desc(4, 4, TextureDesc::rgba8uint), nullptr);
    std::vector<float> out(64, 3.0f);
    EXPECT_EQ(
        RgbaFromTexture(q(), out.data(), texture, false, false, false, kInstalledLibrary).get_error().value(),
        300);
    EXPECT_EQ(
        RgbaFromTexture(q(), out.data(), nullptr, false, false, false, kInstalledLibrary).get_error().value(),
        502);

    auto float_texture = TextureHolder::Make(q(), frame_desc(4, 4), out.data());
    // The target holds 3 * 4 * 16 = 192 bytes and the texture 256. A host image of other bounds
    // would receive the common part, but a device target of this size is refused with 503.
    auto target = std::make_shared<DeviceImage>(device, 3, 4, std::vector<float>(48, 5.0f));
    Image image(target);
    EXPECT_EQ(
        ImageFromTexture(q(), image, float_texture, true, true, false, kInstalledLibrary).get_error().value(),
        503);
    EXPECT_EQ(target->floats()[0], 5.0f);
    EXPECT_EQ(out[0], 3.0f);
}

TEST_F(TransferTest, AnImageWithoutHostImageUploadsNothing) {
    // With no host image behind it, an Image reports zero size and null pixels. Uploading it is
    // not an error and simply yields no texture.
    Image image(std::shared_ptr<HostImage>{});
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.get_pixel_data(), nullptr);
    Image2Texture upload(q(), image, false, false, false, kInstalledLibrary);
    EXPECT_EQ(upload.get_texture(), nullptr);

    // A null pixel pointer keeps the texture of the previous frame.
    upload.set(Image(std::make_shared<VectorImage>(2, 2)), false);
    const auto previous = upload.get_texture();
    ASSERT_TRUE(previous);
    // The empty image must not clear what the uploader already holds: the same texture object is
    // expected back, not an equal copy.
    upload.set(image, false);
    EXPECT_EQ(upload.get_texture(), previous);
}

TEST_F(TransferTest, AShortDeviceBufferIsRefusedBeforeAnyCopy) {
    // The image claims 2 by 2 pixels, which take 2 * 2 * 16 = 64 bytes, but its buffer has 8
    // floats, or 32 bytes. The error must name the required size; the helper's text for no
    // exception lacks that phrase, so a silent success fails as well.
    Image image(std::make_shared<DeviceImage>(device, 2, 2, std::vector<float>(8, 1.0f)));  // half a frame
    EXPECT_NE(test::runtime_error_of([&] {
                  Image2Texture(q(), image, true, false, false, kInstalledLibrary);
              }).find("the frame needs 64"),
              std::string::npos);
}

}  // namespace

namespace {

TEST_F(TransferTest, AFramePastTheSizeLimitThrowsAMemoryErrorAndKeepsThePreviousTexture) {
    const auto small = test::constant_frame(2, 2, 1, 1, 1, 1);
    Rgba2Texture upload(q(), small.data(), 2, 2, false, false, false, kInstalledLibrary);
    const auto previous = upload.get_texture();
    // One row of 20000 pixels goes past the limit in width alone, and the data really is that
    // long, so size is the only thing wrong with the call.
    const std::vector<float> wide(20000 * 4, 0.5f);
    EXPECT_EQ(test::memory_error_of([&] { upload.set(wide.data(), 20000, 1, false); }),
              "GPU runtime error: image size limit. \r\n");
    // The old texture may be replaced only once the new one exists; dropping it first would leave
    // the uploader empty after the throw.
    EXPECT_EQ(upload.get_texture(), previous);
}

}  // namespace
