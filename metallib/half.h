#pragma once

// 16-bit float conversion, shared by the kernel library's texture views and by the tests that check
// what a half texture holds. Header-only: the library depends on nothing but its own headers.

#include <bit>
#include <cstdint>

namespace tsln::kl {

// Round to nearest, ties to even; overflow gives infinity, NaN stays NaN.
inline uint16_t float_to_half(float value) {
    constexpr uint32_t f32_infinity = 255u << 23;
    constexpr uint32_t f16_limit = (127u + 16u) << 23;  // 65536: everything from here is infinite
    constexpr uint32_t denormal_magic_bits = ((127u - 15u) + (23u - 10u) + 1u) << 23;
    uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = bits & 0x80000000u;
    bits ^= sign;
    uint16_t half;
    if (bits >= f16_limit) {
        half = bits > f32_infinity ? 0x7e00 : 0x7c00;
    } else if (bits < (113u << 23)) {
        // Subnormal or zero: let the FPU round by adding a magic number that aligns the mantissa.
        const float aligned = std::bit_cast<float>(bits) + std::bit_cast<float>(denormal_magic_bits);
        half = static_cast<uint16_t>(std::bit_cast<uint32_t>(aligned) - denormal_magic_bits);
    } else {
        const uint32_t odd = (bits >> 13) & 1u;
        bits += (uint32_t(15 - 127) << 23) + 0xfffu + odd;
        half = static_cast<uint16_t>(bits >> 13);
    }
    return static_cast<uint16_t>(half | (sign >> 16));
}

inline float half_to_float(uint16_t half) {
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1fu;
    const uint32_t mantissa = half & 0x3ffu;
    if (exponent == 0) {
        const float magnitude = float(mantissa) * (1.0f / 16777216.0f);  // mantissa × 2^-24
        return sign ? -magnitude : magnitude;
    }
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
}

}  // namespace tsln::kl
