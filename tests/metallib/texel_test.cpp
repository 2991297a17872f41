/*
 * Stores and loads single texels through raw byte arrays in 8-bit, integer and float formats. Some
 * checks compare the stored bytes themselves, others the values a load gives back, so channel
 * order, clamping and rounding are pinned on both sides.
 */
#include "metallib/texel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

using namespace tsln::kl;

namespace {
// The list may hold at most N values, as the index is not checked; a shorter list leaves the
// remaining bytes zero.
template <size_t N>
std::array<std::byte, N> bytes(std::initializer_list<int> values) {
    std::array<std::byte, N> b{};
    size_t i = 0;
    for (int v : values) b[i++] = std::byte(v);
    return b;
}
}  // namespace

TEST(Texel, EightBitFormatsNormaliseDecodeAndSwizzle) {
    auto rgba = bytes<4>({255, 0, 51, 255});
    EXPECT_EQ(load_float4(Format::RGBA8Unorm, rgba.data()), (float4{1.0f, 0.0f, 0.2f, 1.0f}));
    // Blue comes first in memory, so byte 2 (51) becomes x = 51/255 = 0.2 and byte 0 becomes z.
    EXPECT_EQ(load_float4(Format::BGRA8Unorm, rgba.data()), (float4{0.2f, 0.0f, 1.0f, 1.0f}));
    EXPECT_NEAR(load_float4(Format::RGBA8Unorm_sRGB, rgba.data()).z, 0.0331f, 1e-4f);
    EXPECT_EQ(load_float4(Format::RGBA8Unorm_sRGB, rgba.data()).w, 1.0f);
    // An integer load still swaps the channels but returns the raw bytes, with no sRGB decoding.
    EXPECT_EQ(load_uint4(Format::BGRA8Unorm_sRGB, rgba.data()), (uint4{51, 0, 255, 255}));

    std::array<std::byte, 4> out{};
    // The same 0.5 encodes to 188 as a colour but to 128 as alpha, which stays linear; 2.0 and
    // -1.0 clamp to 255 and 0.
    store_float4(Format::RGBA8Unorm_sRGB, out.data(), {0.5f, 2.0f, -1.0f, 0.5f});
    EXPECT_EQ(out, bytes<4>({188, 255, 0, 128}));
    store_float4(Format::BGRA8Unorm, out.data(), {1.0f, 0.0f, 0.2f, 1.0f});
    EXPECT_EQ(out, bytes<4>({51, 0, 255, 255}));
}

TEST(Texel, IntegerFormatsSaturate) {
    std::array<std::byte, 8> wide{};
    // NaN is stored as 0, and 2.6 rounds to 3 instead of being cut to 2.
    store_float4(Format::RGBA16Uint, wide.data(), {70000.0f, -3.0f, std::nanf(""), 2.6f});
    EXPECT_EQ(load_uint4(Format::RGBA16Uint, wide.data()), (uint4{65535, 0, 0, 3}));
    EXPECT_EQ(load_float4(Format::RGBA16Uint, wide.data()), (float4{65535.0f, 0.0f, 0.0f, 3.0f}));
    std::array<std::byte, 4> narrow{};
    store_uint4(Format::RGBA8Uint, narrow.data(), {300, 7, 255, 0});
    EXPECT_EQ(load_uint4(Format::RGBA8Uint, narrow.data()), (uint4{255, 7, 255, 0}));
}

TEST(Texel, FloatFormatsKeepOrRoundTheirValues) {
    std::array<std::byte, 16> full{};
    store_float4(Format::RGBA32Float, full.data(), {0.1f, -2.0f, 1e30f, 0.0f});
    EXPECT_EQ(load_float4(Format::RGBA32Float, full.data()), (float4{0.1f, -2.0f, 1e30f, 0.0f}));
    std::array<std::byte, 8> half{};
    store_float4(Format::RGBA16Float, half.data(), {0.1f, -2.0f, 1e30f, 0.0f});
    const float4 back = load_float4(Format::RGBA16Float, half.data());
    EXPECT_EQ(back.x, 0.0999755859375f);
    EXPECT_EQ(back.y, -2.0f);
    EXPECT_TRUE(std::isinf(back.z));
    std::array<std::byte, 4> single{};
    // Only x is stored; the load fills the absent channels with 0, 0 and 1.
    store_float4(Format::R32Float, single.data(), {3.0f, 4.0f, 5.0f, 6.0f});
    EXPECT_EQ(load_float4(Format::R32Float, single.data()), (float4{3.0f, 0.0f, 0.0f, 1.0f}));
}
