/*
 * Converts floats to half bits and back, checking chosen rounding and range cases and then the
 * 16-bit patterns one by one.
 */
#include "metallib/half.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tsln::kl::float_to_half;
using tsln::kl::half_to_float;

TEST(Half, RoundsToNearestEven) {
    struct Case {
        float in;
        float out;
    };
    // Halves just above 1.0 are 1/1024 apart, so 1 + 1/2048 is a tie. 2.0e-8 is under half the
    // smallest subnormal and goes to zero.
    const Case cases[] = {
        {0.1f, 0.0999755859375f},
        {1.0f, 1.0f},
        {-2.5f, -2.5f},
        {1.0f + 1.0f / 2048.0f, 1.0f},                   // tie, rounds to even
        {1.0f + 3.0f / 2048.0f, 1.0f + 2.0f / 1024.0f},  // tie, rounds up to even
        {65504.0f, 65504.0f},
        {65519.0f, 65504.0f},
        {5.960464477539063e-08f, 5.960464477539063e-08f},  // smallest subnormal
        {2.0e-8f, 0.0f},
        {0.0f, 0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(half_to_float(float_to_half(c.in)), c.out) << c.in;
}

TEST(Half, KeepsInfinityAndNaN) {
    // 65520 is midway between 65504, the largest finite half, and the next step, so it rounds to
    // infinity.
    EXPECT_EQ(half_to_float(float_to_half(65520.0f)), std::numeric_limits<float>::infinity());
    EXPECT_EQ(half_to_float(float_to_half(-1e9f)), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(half_to_float(float_to_half(std::nanf("")))));
    // Compared as bits, because -0.0f == 0.0f would hide a lost sign.
    EXPECT_EQ(float_to_half(-0.0f), 0x8000);
}

TEST(Half, EveryHalfSurvivesARoundTrip) {
    for (uint32_t h = 0; h < 0x10000; ++h) {
        if ((h & 0x7c00) == 0x7c00 && (h & 0x3ff)) continue;  // NaN payloads are not kept exactly
        ASSERT_EQ(float_to_half(half_to_float(static_cast<uint16_t>(h))), h);
    }
}
