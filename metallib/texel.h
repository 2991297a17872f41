/*
 * Turns the bytes of one texel into a float4 or uint4 and back, choosing the layout by a switch on
 * the format. The float pair works on channel values: 8-bit normalised codes are divided by 255,
 * and sRGB ones also pass through the transfer curve. The integer pair moves the stored codes of
 * integer and 8-bit formats unscaled, and falls back on the float pair for the remaining formats.
 * In both, x is red whatever the byte order in memory. Callers pass a pointer to a whole texel of
 * texel_bytes(f) bytes; nothing here checks bounds.
 */
#pragma once

// Texel encodings of the pixel formats the software Metal stores (Metal's format numbers), and
// their conversion to and from RGBA floats or unsigned integers.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "metallib/half.h"
#include "metallib/vector.h"

namespace tsln::kl {

enum class Format : uint32_t {
    R32Float = 55,
    RGBA8Unorm = 70,
    RGBA8Unorm_sRGB = 71,
    RGBA8Uint = 73,
    BGRA8Unorm = 80,
    BGRA8Unorm_sRGB = 81,
    RGBA16Uint = 113,
    RGBA16Float = 115,
    RGBA32Uint = 123,
    RGBA32Float = 125,
};

// The default covers the 8-bit formats and R32Float, so a wider format added to the enum must be
// listed here too, or it would count as 4 bytes.
constexpr uint32_t texel_bytes(Format f) {
    switch (f) {
        case Format::RGBA16Uint:
        case Format::RGBA16Float:
            return 8;
        case Format::RGBA32Uint:
        case Format::RGBA32Float:
            return 16;
        default:
            return 4;
    }
}

// The straight piece near black also takes negative input, so pow never gets a negative base. For
// example 0.5 decodes to about 0.214.
inline float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
inline float linear_to_srgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

namespace detail {
// A stored byte has just 256 values, so the curve is evaluated once for each and a load costs a
// lookup instead of a pow. The local static is built on first use, which C++ makes safe among
// concurrent threads.
inline const std::array<float, 256>& srgb_table() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = srgb_to_linear(float(i) / 255.0f);
        return t;
    }();
    return table;
}
// Rounds and saturates to [0, 255]; NaN becomes 0.
inline uint8_t unorm8(float v) {
    // Written as a negated comparison because a NaN fails every ordering test: `v <= 0.0f` would
    // let it through to lround.
    if (!(v > 0.0f)) return 0;
    // lround takes halves away from zero: 0.5 gives 127.5, stored as 128.
    return static_cast<uint8_t>(std::lround(std::min(v, 1.0f) * 255.0f));
}
// Rounds and saturates to [0, limit]; NaN becomes 0.
inline uint32_t to_uint(float v, float limit) {
    if (!(v > 0.0f)) return 0;
    // Testing the limit first keeps infinity and huge values away from lround and the narrowing
    // cast.
    return v >= limit ? static_cast<uint32_t>(limit) : static_cast<uint32_t>(std::lround(v));
}
template <class T>
inline T load(const std::byte* p) {
    // Copying bytes avoids any demand on the alignment of p and any aliasing trouble; T must be
    // trivially copyable.
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <class T>
inline void store(std::byte* p, const T& v) {
    std::memcpy(p, &v, sizeof(T));
}
}  // namespace detail

// RGBA as floats: normalised formats give [0, 1] (sRGB decoded), integer formats their values.
inline float4 load_float4(Format f, const std::byte* p) {
    using namespace detail;
    switch (f) {
        case Format::RGBA32Float:
            return load<float4>(p);
        case Format::RGBA16Float: {
            const auto h = load<std::array<uint16_t, 4>>(p);
            return {half_to_float(h[0]), half_to_float(h[1]), half_to_float(h[2]), half_to_float(h[3])};
        }
        case Format::R32Float:
            // Absent channels read as 0 and alpha as 1. Storing keeps x alone, so a round trip
            // loses whatever y, z and w held.
            return {load<float>(p), 0.0f, 0.0f, 1.0f};
        case Format::RGBA8Unorm:
            return {float(uint8_t(p[0])) / 255.0f, float(uint8_t(p[1])) / 255.0f,
                    float(uint8_t(p[2])) / 255.0f, float(uint8_t(p[3])) / 255.0f};
        case Format::BGRA8Unorm:
            // Blue lies first in memory: bytes 10, 20, 30, 255 give x = 30/255 and z = 10/255.
            return {float(uint8_t(p[2])) / 255.0f, float(uint8_t(p[1])) / 255.0f,
                    float(uint8_t(p[0])) / 255.0f, float(uint8_t(p[3])) / 255.0f};
        case Format::RGBA8Unorm_sRGB: {
            const auto& t = srgb_table();
            // Alpha is linear even in sRGB formats, so it bypasses the table.
            return {t[uint8_t(p[0])], t[uint8_t(p[1])], t[uint8_t(p[2])], float(uint8_t(p[3])) / 255.0f};
        }
        case Format::BGRA8Unorm_sRGB: {
            const auto& t = srgb_table();
            return {t[uint8_t(p[2])], t[uint8_t(p[1])], t[uint8_t(p[0])], float(uint8_t(p[3])) / 255.0f};
        }
        case Format::RGBA8Uint:
            return {float(uint8_t(p[0])), float(uint8_t(p[1])), float(uint8_t(p[2])), float(uint8_t(p[3]))};
        case Format::RGBA16Uint: {
            const auto v = load<std::array<uint16_t, 4>>(p);
            return {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
        }
        case Format::RGBA32Uint: {
            const auto v = load<uint4>(p);
            // A float holds integers exactly up to 2^24, so 16777217 arrives as 16777216;
            // load_uint4 keeps all the bits.
            return {float(v.x), float(v.y), float(v.z), float(v.w)};
        }
    }
    // Reached just for a number that is none of the enumerators.
    return {};
}

inline void store_float4(Format f, std::byte* p, const float4& v) {
    using namespace detail;
    switch (f) {
        case Format::RGBA32Float:
            store(p, v);
            return;
        case Format::RGBA16Float:
            store(p, std::array<uint16_t, 4>{float_to_half(v.x), float_to_half(v.y), float_to_half(v.z),
                                             float_to_half(v.w)});
            return;
        case Format::R32Float:
            store(p, v.x);
            return;
        case Format::RGBA8Unorm:
            store(p, std::array<uint8_t, 4>{unorm8(v.x), unorm8(v.y), unorm8(v.z), unorm8(v.w)});
            return;
        case Format::BGRA8Unorm:
            store(p, std::array<uint8_t, 4>{unorm8(v.z), unorm8(v.y), unorm8(v.x), unorm8(v.w)});
            return;
        case Format::RGBA8Unorm_sRGB:
            // Colour is clamped before encoding and alpha is not encoded: linear 0.5 becomes about
            // 0.735, stored as 188, while an alpha of 0.5 is stored as 128.
            store(p, std::array<uint8_t, 4>{unorm8(linear_to_srgb(saturate(v.x))),
                                            unorm8(linear_to_srgb(saturate(v.y))),
                                            unorm8(linear_to_srgb(saturate(v.z))), unorm8(v.w)});
            return;
        case Format::BGRA8Unorm_sRGB:
            store(p, std::array<uint8_t, 4>{unorm8(linear_to_srgb(saturate(v.z))),
                                            unorm8(linear_to_srgb(saturate(v.y))),
                                            unorm8(linear_to_srgb(saturate(v.x))), unorm8(v.w)});
            return;
        case Format::RGBA8Uint:
            // The casts cannot wrap, since to_uint has already limited the value: 300 gives 255
            // and -3 gives 0.
            store(p, std::array<uint8_t, 4>{uint8_t(to_uint(v.x, 255)), uint8_t(to_uint(v.y, 255)),
                                            uint8_t(to_uint(v.z, 255)), uint8_t(to_uint(v.w, 255))});
            return;
        case Format::RGBA16Uint:
            store(p, std::array<uint16_t, 4>{uint16_t(to_uint(v.x, 65535)), uint16_t(to_uint(v.y, 65535)),
                                             uint16_t(to_uint(v.z, 65535)), uint16_t(to_uint(v.w, 65535))});
            return;
        case Format::RGBA32Uint:
            // 4294967040 is the largest float below 2^32. The integer maximum 4294967295 would
            // round up to 2^32 as a float, which does not fit a uint32_t.
            store(p, uint4{to_uint(v.x, 4294967040.0f), to_uint(v.y, 4294967040.0f),
                           to_uint(v.z, 4294967040.0f), to_uint(v.w, 4294967040.0f)});
            return;
    }
}

// RGBA as unsigned integers: integer and 8-bit formats their stored values, float formats rounded
// and saturated.
inline uint4 load_uint4(Format f, const std::byte* p) {
    using namespace detail;
    switch (f) {
        // Raw codes, neither divided by 255 nor sRGB-decoded: a full channel reads 255 here but
        // 1.0 through load_float4.
        case Format::RGBA8Unorm:
        case Format::RGBA8Unorm_sRGB:
        case Format::RGBA8Uint:
            return {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2]), uint8_t(p[3])};
        case Format::BGRA8Unorm:
        case Format::BGRA8Unorm_sRGB:
            return {uint8_t(p[2]), uint8_t(p[1]), uint8_t(p[0]), uint8_t(p[3])};
        case Format::RGBA16Uint: {
            const auto v = load<std::array<uint16_t, 4>>(p);
            return {v[0], v[1], v[2], v[3]};
        }
        case Format::RGBA32Uint:
            return load<uint4>(p);
        // The float formats: an R32Float texel of 2.6 gives {3, 0, 0, 1}.
        default: {
            const float4 v = load_float4(f, p);
            return {to_uint(v.x, 4294967040.0f), to_uint(v.y, 4294967040.0f), to_uint(v.z, 4294967040.0f),
                    to_uint(v.w, 4294967040.0f)};
        }
    }
}

inline void store_uint4(Format f, std::byte* p, const uint4& v) {
    using namespace detail;
    // Saturates where a bare cast would wrap: 300 becomes 255, not 44.
    auto narrow8 = [](uint32_t c) { return uint8_t(std::min<uint32_t>(c, 255)); };
    switch (f) {
        // Codes go in as they are: 128 stays 128, whereas store_float4 would take 128.0 as above
        // full scale and write 255.
        case Format::RGBA8Unorm:
        case Format::RGBA8Unorm_sRGB:
        case Format::RGBA8Uint:
            store(p, std::array<uint8_t, 4>{narrow8(v.x), narrow8(v.y), narrow8(v.z), narrow8(v.w)});
            return;
        case Format::BGRA8Unorm:
        case Format::BGRA8Unorm_sRGB:
            store(p, std::array<uint8_t, 4>{narrow8(v.z), narrow8(v.y), narrow8(v.x), narrow8(v.w)});
            return;
        case Format::RGBA16Uint: {
            auto n = [](uint32_t c) { return uint16_t(std::min<uint32_t>(c, 65535)); };
            store(p, std::array<uint16_t, 4>{n(v.x), n(v.y), n(v.z), n(v.w)});
            return;
        }
        case Format::RGBA32Uint:
            store(p, v);
            return;
        default:
            // Float formats receive the integer's value, not its bits, rounded where it exceeds
            // the float's precision.
            store_float4(f, p, float4{float(v.x), float(v.y), float(v.z), float(v.w)});
            return;
    }
}

}  // namespace tsln::kl
