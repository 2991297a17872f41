// Per-channel buffers: holder sizes, the split and join round trip at full and reduced scale, and
// the splitter's holder upkeep.
#include "gpu/passes/channels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "frame_fixture.h"

using namespace tamsolen;
using test::floats_of;
using test::frame_desc;
using test::kInstalledLibrary;

namespace {

using Scales = std::array<ChannelsDesc::Scale, 4>;
constexpr std::array<bool, 4> kAll{true, true, true, true};

// A frame whose every value differs, signs, fractions and a large one included.
std::vector<float> varied_frame(size_t w, size_t h) {
    std::vector<float> v(w * h * 4);
    // Value i is ((i mod 97) − 40) × 2^((i mod 11) − 5), a small integer times a power of two and
    // so exact in a float. For i = 0 that is −40 / 32 = −1.25, for i = 41 it is 1 × 8 = 8. The
    // large value below needs the size check because a one-pixel frame has only four values.
    for (size_t i = 0; i < v.size(); ++i) v[i] = std::ldexp(float(int(i % 97) - 40), int(i % 11) - 5);
    if (v.size() > 5) v[5] = 1e20f;
    return v;
}

ChannelsDesc::Transform log_transform() {
    return test::log_transform({12.75f, 12.75f, 12.75f, 0.0f}, {1, 1, 1, 0});
}

struct ChannelsTest : test::FrameFixture {
    // Split `source` at `scale` and join it into a fresh destination of the source's size.
    std::vector<float> round_trip(const std::shared_ptr<TextureHolder>& source, const Scales& scale,
                                  const ChannelsDesc::Transform& transform = {}) {
        // The splitter has no channels to hand on until it has been processed, so the order is
        // split, process, join, process. The join gets the reversed transform, and its destination
        // takes the source's size because the channel buffers may be smaller.
        ChannelsInput split(q(), source, transform, scale, kAll, false, kInstalledLibrary);
        split.process();
        auto destination = frame_desc(source->get_width(), source->get_height()).make(q());
        ChannelsOutput join(q(), destination, split.get_channels(), transform.reversed(), false,
                            kInstalledLibrary);
        join.process();
        return floats_of(destination);
    }
};

TEST_F(ChannelsTest, HolderGivesEachChannelItsOwnSize) {
    ChannelsDesc desc;
    desc.width = 1920;
    desc.height = 1080;
    desc.scale[0] = {0.5f, 0.5f};
    auto holder = desc.make(q(), kAll);
    ASSERT_EQ(holder->size(), 4u);
    EXPECT_EQ(holder->get_width(0), 960u);
    EXPECT_EQ(holder->get_height(0), 540u);
    ASSERT_TRUE(holder->at(0));
    // 960 × 540 values of 4 bytes each are 2,073,600 bytes: the length is in bytes, with one float
    // for each pixel of the channel.
    EXPECT_EQ(holder->at(0)->get_length(), 2073600u);
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(holder->get_width(k), 1920u);
        ASSERT_TRUE(holder->at(k));
        EXPECT_EQ(holder->at(k)->get_length(), 1920u * 1080u * 4u);
    }
    // Channel buffers are GPU-private.
    std::vector<uint8_t> bytes;
    // Reading one directly gives an error of value 505, which is why the other tests look at
    // channels through a join.
    EXPECT_EQ(holder->at(1)->get_contents(bytes).value(), 505);
    EXPECT_THROW(holder->at(4), std::out_of_range);
}

TEST_F(ChannelsTest, InactiveAndEmptyChannelsHaveNoBuffer) {
    ChannelsDesc desc;
    desc.width = 64;
    desc.height = 32;
    // 64 × 0.01 = 0.64, which comes to a width of 0.
    desc.scale[1] = {0.01f, 1.0f};  // less than a pixel wide
    desc.scale[2] = {std::numeric_limits<float>::quiet_NaN(), 1.0f};
    desc.scale[3] = {-1.0f, std::numeric_limits<float>::infinity()};
    // Channel 0 has a usable scale and lacks a buffer only because it is inactive; the other three
    // are active and fail on their scales.
    auto holder = desc.make(q(), {false, true, true, true});
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(holder->at(k)) << k;
    EXPECT_EQ(holder->get_width(1), 0u);
    EXPECT_EQ(holder->get_width(2), 0u);
    EXPECT_EQ(holder->get_width(3), 0u);
    // Absurdly large scales are refused rather than allocated (or wrapped around).
    desc.scale = {};
    // 64e9 × 32e9 is about 2e21 values, more than a 64-bit count can hold.
    desc.scale[0] = {1e9f, 1e9f};
    // Here only the height is out of proportion: 32 × 2049 = 65,568 rows of 64 values, about 16.8
    // MB.
    desc.scale[1] = {1.0f, 2048.0f + 1.0f};
    holder = desc.make(q(), {true, true, false, false});
    EXPECT_FALSE(holder->at(0));
    EXPECT_FALSE(holder->at(1));
}

TEST_F(ChannelsTest, SplitAndJoinAreExactInversesAtScaleOne) {
    // Sizes off the thread-group grid.
    for (auto [w, h] : {std::pair<size_t, size_t>{37, 23}, {1, 1}, {130, 3}}) {
        const auto pixels = varied_frame(w, h);
        const auto out = round_trip(texture(w, h, pixels), {});
        ASSERT_EQ(out.size(), pixels.size());
        // Compared as bytes, so there is no tolerance at all: even a zero that changed its sign
        // would fail.
        EXPECT_EQ(std::memcmp(out.data(), pixels.data(), out.size() * sizeof(float)), 0) << w << "x" << h;
    }
}

TEST_F(ChannelsTest, TransformIsUndoneByTheJoin) {
    std::vector<float> pixels = varied_frame(19, 7);
    // Brings the values below 64 in magnitude and keeps their signs. The 1e20 at index 5, a
    // multiple of 64 as a float, becomes 0.
    for (float& v : pixels) v = std::fmod(v, 64.0f);
    const auto out = round_trip(texture(19, 7, pixels), {}, log_transform());
    // The tolerance is absolute up to magnitude 1 and relative above it: a value of 50 may be off
    // by 5e-4.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NEAR(out[i], pixels[i], 1e-5f * std::max(1.0f, std::fabs(pixels[i]))) << i;
}

TEST_F(ChannelsTest, ConstantFrameStaysConstantAtOtherScales) {
    // A constant frame survives any resampling whose weights add up to one, so the scales can be
    // awkward: 45 × 0.3 = 13.5 is not a whole width, the sides are scaled differently, and one
    // channel is enlarged.
    const Scales cases[] = {
        {{{0.5f, 0.5f}, {0.25f, 0.25f}, {0.125f, 0.125f}, {1.0f, 1.0f}}},
        {{{0.3f, 0.7f}, {1.0f, 0.5f}, {0.9f, 0.1f}, {2.0f, 1.5f}}},
    };
    const float colour[4] = {0.18f, 2.5f, -0.75f, 1.0f};
    for (const auto& scale : cases) {
        for (const auto& transform : {ChannelsDesc::Transform{}, log_transform()}) {
            const auto out = round_trip(
                texture(45, 31, test::constant_frame(45, 31, colour[0], colour[1], colour[2], colour[3])),
                scale, transform);
            // A purely relative tolerance works because no component of the colour is zero.
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], colour[i % 4], 1e-5f * std::fabs(colour[i % 4])) << i;
        }
    }
}

TEST_F(ChannelsTest, SplitterKeepsItsHolderUntilTheSizeOrAScaleChanges) {
    auto source = texture(16, 8, varied_frame(16, 8));
    ChannelsInput split(q(), source, {}, {}, kAll, false, kInstalledLibrary);
    EXPECT_FALSE(split.get_channels());
    split.process();
    const auto first = split.get_channels();
    ASSERT_TRUE(first);

    // Neither an equal scale nor another source of the same size may drop the holder, so the next
    // process fills the same one.
    split.set_scale({});
    split.set_source(texture(16, 8, varied_frame(16, 8)));
    split.process();
    EXPECT_EQ(split.get_channels(), first);

    Scales half{};
    half[2] = {1.0f, 0.5f};
    split.set_scale(half);
    // A changed scale drops the holder at once and not at the next process, so channels have to be
    // fetched again after the setter.
    EXPECT_FALSE(split.get_channels());
    split.process();
    ASSERT_TRUE(split.get_channels());
    EXPECT_EQ(split.get_channels()->get_height(2), 4u);

    split.set_source(texture(8, 8, varied_frame(8, 8)));
    EXPECT_FALSE(split.get_channels());
    // Processing without a source is allowed and makes no holder.
    split.set_source(nullptr);
    split.process();
    EXPECT_FALSE(split.get_channels());
}

TEST_F(ChannelsTest, JoinCopiesTheSourceFirstOnlyWhenOneIsSet) {
    const auto pixels = varied_frame(9, 5);
    auto source = texture(9, 5, pixels);
    // Only channel 1 is split, so the other three show what the join does with channels it has no
    // buffer for.
    ChannelsInput split(q(), source, {}, {}, {false, true, false, false}, false, kInstalledLibrary);
    split.process();
    const auto filler = test::constant_frame(9, 5, 7, 7, 7, 7);

    auto without = texture(9, 5, filler);
    ChannelsOutput(q(), without, split.get_channels(), {}, false, kInstalledLibrary).process();
    auto with = texture(9, 5, filler);
    ChannelsOutput join(q(), with, split.get_channels(), {}, false, kInstalledLibrary);
    join.set_source(source);
    join.process();

    const auto a = floats_of(without), b = floats_of(with);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Without a source the destination keeps its filler of 7 in channels 0, 2 and 3. With one,
        // those channels hold the source's values.
        EXPECT_EQ(a[i], i % 4 == 1 ? pixels[i] : 7.0f) << i;
        EXPECT_EQ(b[i], pixels[i]) << i;
    }
}

TEST_F(ChannelsTest, HalfFloatTexturesSplitAndJoin) {
    // Despite its name this texture is the destination of the join. It is made without data, so
    // what is read back below was written by the join.
    auto source = TextureHolder::Make(q(), frame_desc(8, 4, TextureDesc::rgba16float), nullptr);
    // Fill through a float texture and the pass-through-free path: split from float, join into half.
    auto floats = texture(8, 4, test::constant_frame(8, 4, 0.5f, 0.25f, 2.0f, 1.0f));
    ChannelsInput split(q(), floats, {}, {}, kAll, false, kInstalledLibrary);
    split.process();
    ChannelsOutput(q(), source, split.get_channels(), {}, false, kInstalledLibrary).process();
    std::vector<uint16_t> halves(8 * 4 * 4);
    ASSERT_FALSE(source->get_contents(halves.data(), halves.size() * 2));
    // The 16-bit float patterns of 0.5, 0.25, 2 and 1, the components of the constant frame.
    const uint16_t expected[4] = {0x3800, 0x3400, 0x4000, 0x3c00};
    for (size_t i = 0; i < halves.size(); ++i) EXPECT_EQ(halves[i], expected[i % 4]) << i;
}

}  // namespace
