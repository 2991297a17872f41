// The monitoring passes: false colours map each level to its zone's colour and lay their legends
// over the frame; the clipping indication marks only what lies outside its levels; the overlay
// caches decode each legend once per queue and class, at eight bits a channel, and hold a few at
// most.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <vector>

#include "gpu/passes/overlay.h"
#include "metallib/half.h"
#include "picture.h"
#include "processing/passes/clipping_colors.h"
#include "processing/passes/false_colors.h"
#include "processing/passes/overlay_images.h"
#include "state/defaults.h"

using namespace tamsolen;
using test::kLibrary;

namespace {

struct MonitoringTest : test::PictureFixture {
    // The pixels are four floats per texel, so the vector must hold width × height × 4 values; no
    // check is made here.
    std::shared_ptr<TextureHolder> make(size_t width, size_t height, const std::vector<float>& pixels,
                                        TextureDesc::PixelFormat format = TextureDesc::rgba32float) const {
        TextureDesc d;
        d.width = width;
        d.height = height;
        d.pixel_format = format;
        if (format == TextureDesc::rgba32float) return d.make(q(), pixels.data());
        // A half frame is filled from its 16-bit words.
        std::vector<uint16_t> half;
        for (float v : pixels) half.push_back(tsln::kl::float_to_half(v));
        // The cast only fits the pointer to the parameter's type: the memory holds 16-bit words,
        // and the pixel format says so. The words live until this function returns, so the texture
        // must have taken them in by then.
        return d.make(q(), reinterpret_cast<const float*>(half.data()));
    }
    // No pixels are handed over, so a test may rely only on texels that the pass under test has
    // written.
    std::shared_ptr<TextureHolder> blank(size_t width, size_t height,
                                         TextureDesc::PixelFormat format = TextureDesc::rgba32float) const {
        TextureDesc d;
        d.width = width;
        d.height = height;
        d.pixel_format = format;
        return d.make(q());
    }
    // The texels as floats, whatever their storage.
    static std::vector<float> floats(const std::shared_ptr<TextureHolder>& t) {
        std::vector<float> v;
        // A true result means that the read failed.
        EXPECT_FALSE(t->get_contents(v));
        if (t->get_pixel_format() != TextureDesc::rgba16float) return v;
        // For a half frame the vector is just a container for raw bytes: its first float covers
        // the first two 16-bit words. The texel count therefore comes from the texture's size and
        // not from v.size().
        const auto* words = reinterpret_cast<const uint16_t*>(v.data());
        std::vector<float> out;
        for (size_t i = 0; i < t->get_width() * t->get_height() * 4; ++i)
            out.push_back(tsln::kl::half_to_float(words[i]));
        return out;
    }
};

// Alpha is 0.5 instead of 1, so a pass that overwrites alpha with opaque is caught. The value is
// exact in half floats too, which allows a comparison without tolerance.
std::vector<float> grey(size_t n, float level) {
    std::vector<float> v;
    for (size_t i = 0; i < n; ++i) v.insert(v.end(), {level, level, level, 0.5f});
    return v;
}

// The zone colour i of the table.
std::array<float, 3> zone(size_t i) {
    const auto& c = Defaults::false_color_map[i];
    return {c[0], c[1], c[2]};
}

// The zone whose colour the texel shows, or -1.
int zone_of(const float* texel, float tolerance) {
    // The first entry that matches wins, so the tolerance must stay smaller than the distance
    // between any two colours of the table. All three channels have to match.
    for (size_t i = 0; i < Defaults::false_color_map.size(); ++i) {
        const auto c = zone(i);
        if (std::abs(texel[0] - c[0]) <= tolerance && std::abs(texel[1] - c[1]) <= tolerance &&
            std::abs(texel[2] - c[2]) <= tolerance)
            return int(i);
    }
    return -1;
}

// PNG is lossless, so the decoded image holds exactly the given colour. The scalar is in OpenCV's
// order: blue, green, red, alpha.
std::vector<uint8_t> png(int width, int height, const cv::Scalar& bgra) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(cv::imencode(".png", cv::Mat(height, width, CV_8UC4, bgra), bytes));
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// False colours

TEST_F(MonitoringTest, AConstantGreyTakesTheColourOfItsZone) {
    struct Case {
        const char* name;
        float level;
        size_t zone;
    };
    // The expected zones follow from sixteen equal steps of 0.0625: 0.0624 × 16 = 0.998 falls in
    // zone 0, 0.0626 × 16 = 1.002 in zone 1 and 0.99 × 16 = 15.84 in zone 15. White would give 16
    // and is held at 15, as is everything above it; levels below black are held at 0. The two
    // probes at the edge are far enough from it to stay on their side after rounding to half.
    const Case cases[] = {
        {"black", 0.0f, 0},
        {"below black", -0.5f, 0},
        {"just under the first edge", 0.0624f, 0},
        {"the first edge", 0.0626f, 1},
        {"mid grey", 0.5f, 8},
        {"just under white", 0.99f, 15},
        {"white", 1.0f, 15},
        {"above white", 4.0f, 15},
    };
    for (auto format : {TextureDesc::rgba32float, TextureDesc::rgba16float}) {
        // Half frames round the table's colours to 16 bits.
        const float tolerance = format == TextureDesc::rgba32float ? 0.0f : 1e-3f;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << (format == TextureDesc::rgba32float ? " float" : " half"));
            auto source = make(8, 4, grey(32, c.level), format);
            auto destination = blank(8, 4, format);
            FalseColorsKernel pass(q(), {false}, source, destination, false, kLibrary);
            pass.process();
            const auto out = floats(destination);
            for (size_t i = 0; i < 32; ++i) {
                ASSERT_EQ(zone_of(&out[i * 4], tolerance), int(c.zone)) << "texel " << i;
                ASSERT_EQ(out[i * 4 + 3], 0.5f) << "alpha of texel " << i;
            }
        }
    }
}

TEST_F(MonitoringTest, ARampWalksThroughTheSixteenZonesInOrder) {
    // 320 columns give each of the sixteen zones about 20 texels, so none can be missed between
    // two samples. Dividing by width − 1 makes the last texel exactly 1.
    const size_t width = 320;
    std::vector<float> ramp;
    for (size_t x = 0; x < width; ++x) {
        const float v = float(x) / float(width - 1);
        ramp.insert(ramp.end(), {v, v, v, 1.0f});
    }
    for (auto format : {TextureDesc::rgba32float, TextureDesc::rgba16float}) {
        // Both rows hold the same ramp, and only the first one is read back, so it does not matter
        // which row the texture stores first.
        auto source = make(
            width, 1 + 1,
            [&] {
                auto two = ramp;
                two.insert(two.end(), ramp.begin(), ramp.end());
                return two;
            }(),
            format);
        auto destination = blank(width, 2, format);
        FalseColorsKernel(q(), {false}, source, destination, false, kLibrary).process();
        const auto out = floats(destination);
        std::set<int> seen;
        int last = 0;
        for (size_t x = 0; x < width; ++x) {
            const int z = zone_of(&out[x * 4], format == TextureDesc::rgba32float ? 0.0f : 1e-3f);
            // A colour that is not in the table gives −1 and fails here as well, since last starts
            // at 0 and never falls.
            ASSERT_GE(z, last) << "x " << x;
            last = z;
            seen.insert(z);
        }
        // Sixteen different zones in rising order mean that none is skipped or repeated later.
        EXPECT_EQ(seen.size(), 16u);
        EXPECT_EQ(*seen.begin(), 0);
    }
}

// At 1920 × 1080 the legends are fitted at half their size: the bar lies over x 82 to 110 and, from
// the picture's top, rows 76 to 1003; the scale's panel over x 0 to 80. Frames hold their bottom
// row first, so the picture's row y is the texture's row 1079 − y.
TEST_F(MonitoringTest, TheLegendsShowTheZonesBesideTheFrame) {
    // As the plug-in's load sets it: the scale is laid over by its alpha.
    Defaults::set_overlay_type(Defaults::OverlayType{1000});
    const size_t width = 1920, height = 1080;
    auto source = make(width, height, grey(width * height, 0.5f));
    auto destination = blank(width, height);
    // The options are left out here, unlike in the two tests above, which pass {false} and expect
    // a zone colour in every texel they read.
    FalseColorsKernel pass(q(), source, destination, false, kLibrary);
    pass.process();
    const auto out = floats(destination);
    auto at = [&](size_t x, size_t picture_row) {
        // Picture row 0 is the texture's row 1079, the last one stored. The factor 4 steps over
        // whole texels.
        return &out[((height - 1 - picture_row) * width + x) * 4];
    };
    EXPECT_EQ(zone_of(at(1000, 500), 0.0f), 8) << "the frame";
    // The bar shows zone colours, not greys: its ramp goes through the same map as the frame. Row
    // 80 is about row 160 at full size, where the ramp is 1848 / 1857 ≈ 0.995, so zone 15.
    EXPECT_EQ(zone_of(at(96, 80), 0.0f), 15) << "the top of the bar";
    EXPECT_EQ(zone_of(at(96, 1000), 0.0f), 0) << "the bottom of the bar";
    // Row 540 is about row 1080 at full size, where the ramp is 928 / 1857 ≈ 0.4997. Times 16 that
    // is 7.995, just short of zone 8, which the frame's exact 0.5 reaches.
    EXPECT_EQ(zone_of(at(96, 540), 0.0f), 7) << "the middle of the bar";
    // The translucent grey panel over the frame's zone colour.
    const float alpha = 129.0f / 255.0f, panel = 127.0f / 255.0f;
    // The panel keeps its own grey and is not mapped to a zone: the result is 0.498 × 0.506 ≈
    // 0.252 plus 0.494 times the frame's zone colour. The probe (25, 250) is the full-size point
    // (50, 500), away from ticks and numerals.
    const auto mid = zone(8);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(at(25, 250)[k], panel * alpha + mid[size_t(k)] * (1.0f - alpha), 2e-3f)
            << "channel " << k;
    // Its top tick (rows 151 to 160, x 145 to 162 at full size) in white.
    EXPECT_NEAR(at(76, 78)[0], 1.0f, 2e-3f);
}

// ---------------------------------------------------------------------------------------------
// Clipping

TEST_F(MonitoringTest, ClippingMarksOnlyWhatLiesOutsideTheLevels) {
    // The kernel gets these same two floats, so a float frame filled with them meets the levels
    // exactly and shows whether the comparison is strict.
    const float low = 5.0f / 255.0f, high = 250.0f / 255.0f;
    const std::array<float, 3> red{1, 0, 0}, blue{0, 0, 1};
    struct Case {
        const char* name;
        std::array<float, 3> in;
        std::optional<std::array<float, 3>> mark;  // none: unchanged
        // 5/255 and 250/255 have no exact half value. Rounding could put the stored level on
        // either side of the limit, so such cases run on float frames only.
        bool exact_levels;                         // only where the frame holds the levels exactly
    };
    // The two marks follow different rules. Blue needs all three channels below low: (0, 0, 0.05)
    // stays as it is because one channel is above. Red needs just one channel above high: (1, 0.2,
    // 0.2) is marked. A level equal to its limit is not marked.
    const Case cases[] = {
        {"black", {0, 0, 0}, blue, false},
        {"below low", {0.01f, 0.01f, 0.01f}, blue, false},
        {"at low", {low, low, low}, {}, true},
        {"one channel above low", {0.0f, 0.0f, 0.05f}, {}, false},
        {"mid grey", {0.5f, 0.5f, 0.5f}, {}, false},
        {"at high", {high, high, high}, {}, true},
        {"above high", {0.99f, 0.99f, 0.99f}, red, false},
        {"one channel above high", {1.0f, 0.2f, 0.2f}, red, false},
        {"super white", {3.0f, 3.0f, 3.0f}, red, false},
    };
    for (auto format : {TextureDesc::rgba32float, TextureDesc::rgba16float}) {
        for (const Case& c : cases) {
            if (c.exact_levels && format != TextureDesc::rgba32float) continue;
            SCOPED_TRACE(testing::Message()
                         << c.name << (format == TextureDesc::rgba32float ? " float" : " half"));
            std::vector<float> pixels;
            for (int i = 0; i < 6; ++i) pixels.insert(pixels.end(), {c.in[0], c.in[1], c.in[2], 0.25f});
            auto frame = make(3, 2, pixels, format);
            // The frame is read back before the pass because half storage has already rounded the
            // input. Comparing with c.in would fail for unmarked values such as 0.05, while the
            // stored values must come back bit for bit.
            const auto before = floats(frame);
            // In place, as the post chain runs it.
            ClippingColorsKernel(q(), {low, high}, frame, frame, false, kLibrary).process();
            const auto out = floats(frame);
            for (size_t i = 0; i < 6; ++i) {
                const std::array<float, 3> rgb{out[i * 4], out[i * 4 + 1], out[i * 4 + 2]};
                EXPECT_EQ(rgb, c.mark.value_or(std::array<float, 3>{before[i * 4], before[i * 4 + 1],
                                                                    before[i * 4 + 2]}));
                EXPECT_EQ(out[i * 4 + 3], 0.25f);
            }
        }
    }
}

TEST_F(MonitoringTest, ClippingWithoutOptionsHasTheWholeRange) {
    // The pass is built without textures and never run; only its options are read.
    ClippingColorsKernel pass(q(), nullptr, nullptr, false, kLibrary);
    EXPECT_EQ(pass.get_options().low, 0.0f);
    EXPECT_EQ(pass.get_options().high, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Overlay caches

TEST(OverlayResolution, FollowsTheFrameWidth) {
    mtl::Device* device = mtl::MTLCreateSystemDefaultDevice();
    auto queue = mtl::adopt(device->newCommandQueue());
    struct Case {
        size_t width;
        overlay::Resolution resolution;
    };
    // Each limit belongs to the lower class: 1024 is still 1k and 4096 still 4k, and one texel
    // more moves to the next class. The height stays at 2 throughout, so the width alone decides.
    for (const Case c : {Case{1, overlay::resolution_1k}, Case{1024, overlay::resolution_1k},
                         Case{1025, overlay::resolution_4k}, Case{4096, overlay::resolution_4k},
                         Case{4097, overlay::resolution_8k}, Case{8192, overlay::resolution_8k}}) {
        TextureDesc d;
        d.width = c.width;
        d.height = 2;
        EXPECT_EQ(overlay::resolution_from(d.make(queue.get())), c.resolution) << c.width;
    }
    // With no frame to measure, the smallest class is the answer.
    EXPECT_EQ(overlay::resolution_from(nullptr), overlay::resolution_1k);
}

TEST_F(MonitoringTest, OneQueueAndClassShareOneDecodedLegendAtEightBits) {
    auto& gradients = overlay::GradientCache::Instance();
    const auto first = gradients.get(q(), overlay::resolution_4k);
    ASSERT_TRUE(first);
    // The comparison is between pointers: a second decode would give an equal picture in another
    // texture and fail.
    EXPECT_EQ(gradients.get(q(), overlay::resolution_4k), first);
    EXPECT_EQ(first->get_width(), 3840u);
    EXPECT_EQ(first->get_height(), 2160u);
    // Eight bits a channel: 33 MB, not the 133 MB of a float texture.
    EXPECT_EQ(first->get_pixel_format(), TextureDesc::rgba8unorm);
    EXPECT_EQ(first->get_length(), 3840u * 2160u * 4u);

    // The classes share one picture, yet each has an entry of its own, and so does each queue.
    EXPECT_NE(gradients.get(q(), overlay::resolution_1k), first);
    auto other = mtl::adopt(device->newCommandQueue());
    EXPECT_NE(gradients.get(other.get(), overlay::resolution_4k), first);
    EXPECT_TRUE(overlay::ScaleCache::Instance().get(q()));
    EXPECT_FALSE(gradients.get(q(), overlay::Resolution(3))) << "a class no item is listed for";
}

// Summing the key's parts let a queue handle 30 000 bytes above another one meet the other's
// camera-input requests.
TEST(OverlayCacheKey, PartsThatAddUpAlikeKeepApart) {
    _TSLN_StreamSpace_ camera, plain;
    camera.type = TSLN_CameraInput;
    // The addresses are made up and serve as key material only, so nothing may read through them.
    const auto* q = reinterpret_cast<const char*>(0x10000);
    EXPECT_NE(overlay::image_cache::key_of(q, overlay::resolution_1k, 3, camera),
              overlay::image_cache::key_of(q + 30000, overlay::resolution_1k, 3, plain));
    // Here and in the next check a step in one part is set against a step in another: first class
    // against queue handle, then class against the third argument. A key that added its parts
    // could not tell them apart.
    EXPECT_NE(overlay::image_cache::key_of(q, overlay::resolution_4k, 3, plain),
              overlay::image_cache::key_of(q + 1, overlay::resolution_1k, 3, plain));
    EXPECT_NE(overlay::image_cache::key_of(q, overlay::resolution_4k, 2, plain),
              overlay::image_cache::key_of(q, overlay::resolution_1k, 3, plain));
}

// A cache of small images of its own, to fill it past its capacity.
struct SmallImages : overlay::image_cache {
    using image_cache::get;
    // The using-declaration above is needed because the override below would otherwise hide the
    // base's other overloads, and calls such as get(queue) would not compile.
    SmallImages() : image_cache(7) {}
    const std::vector<overlay::ItemInfo>& available() const override { return items; }
    // The bytes are passed on at the moment of the request, so a test can change what the next
    // decode sees by assigning to bytes. An image that is already cached is not affected.
    std::shared_ptr<TextureHolder> get(const void* queue, overlay::Resolution resolution,
                                       const _TSLN_StreamSpace_& space) override {
        return image_cache::get(queue, resolution, bytes, space);
    }
    std::vector<overlay::ItemInfo> items;
    std::vector<uint8_t> bytes = png(4, 2, cv::Scalar(10, 20, 30, 40));
};

TEST_F(MonitoringTest, TheCacheHoldsAFewImagesAndDropsTheOneUsedLongestAgo) {
    SmallImages cache;
    // The queues stay alive for the whole test. If one were released, a later queue could get the
    // same address and so be taken for it.
    std::vector<mtl::Ref<mtl::CommandQueue>> queues;
    for (size_t i = 0; i < overlay::image_cache::kCapacity; ++i)
        queues.push_back(mtl::adopt(device->newCommandQueue()));
    // Holding the textures keeps their addresses taken. Without this, an image decoded anew could
    // land where the dropped one was, and the last check would see equal pointers.
    std::vector<std::shared_ptr<TextureHolder>> kept;
    for (const auto& queue : queues) kept.push_back(cache.get(queue.get()));
    EXPECT_EQ(cache.size(), overlay::image_cache::kCapacity);
    // The first queue's image is used again, so the second one's is the oldest.
    EXPECT_EQ(cache.get(queues[0].get()), kept[0]);
    // The fixture's queue is one more than the cache has room for, so this request pushes an image
    // out.
    EXPECT_TRUE(cache.get(q()));
    EXPECT_EQ(cache.size(), overlay::image_cache::kCapacity);
    // This has to come before the request for the second queue, which decodes again and so pushes
    // out another image itself.
    EXPECT_EQ(cache.get(queues[0].get()), kept[0]);
    EXPECT_NE(cache.get(queues[1].get()), kept[1]) << "decoded again after it was dropped";
}

TEST_F(MonitoringTest, AnUndecodableLegendGivesNoOverlayCachesNothingAndPassesTheFrame) {
    SmallImages cache;
    // The data starts like a PNG signature and then breaks off into other values, so a check of
    // the first four bytes alone would let it through.
    cache.bytes = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};
    EXPECT_FALSE(cache.get(q()));
    // A failed decode must leave no entry. A stored null would answer the following requests, and
    // the good bytes set below would never be decoded.
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(cache.get(q(), overlay::resolution_1k, nullptr, 0, _TSLN_StreamSpace_{}));

    // The next request tries again.
    cache.bytes = png(4, 2, cv::Scalar(10, 20, 30, 40));
    EXPECT_TRUE(cache.get(q()));
    EXPECT_EQ(cache.size(), 1u);

    const auto pixels = test::test_picture();
    auto source = frame(pixels);
    // The destination starts out all zero, so the final comparison holds only if the pass really
    // writes the source into it.
    auto destination = frame(std::vector<float>(pixels.size()));
    cache.bytes = {1, 2, 3};
    // The cache's result goes straight into the pass, as a null overlay when decoding fails. The
    // pass must then copy the frame through unchanged, which the exact comparison below checks.
    OverlayKernel pass(q(), source, destination, cache.get(q(), overlay::resolution_4k), {1.0f, true, false},
                       ResampleKernel::bicubic, false, kLibrary);
    pass.process();
    EXPECT_EQ(contents(destination), pixels);
}

}  // namespace
