#pragma once

// Colour helpers of the per-pixel film-look functions: luminance, per-pixel mapping of a frame and
// its row form (PerPixel), and the fourth-root shaper through which the print LUT covers the working
// space's values with fine steps in the shadows.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "metallib/half.h"
#include "metallib/processor.h"
#include "metallib/rows.h"

namespace tsln::kl::colour {

inline constexpr float3 kRec709Luma{0.2126f, 0.7152f, 0.0722f};

inline float luminance(const float3& c) {
    return dot(c, kRec709Luma);
}

inline float4 with_rgb(const float4& texel, const float3& rgb) {
    return {rgb.x, rgb.y, rgb.z, texel.w};
}

// A function at its neutral settings that runs in place has nothing to write.
inline bool same_texture(const Texture& a, const Texture& b) {
    return a.extent() == b.extent() && a.format() == b.format() && a.texel(0) == b.texel(0);
}

// The destination texel from the source texel at the same grid position (resampled when the
// sizes differ), mapped through `f` on its colour; alpha passes unchanged.
template <class F>
inline void map_texel(const Texture& source, const Texture& destination, uint32_t x, uint32_t y, uint32_t z,
                      F&& f) {
    const float4 c = source.read_for(destination.extent(), x, y, z);
    destination.write(with_rgb(c, f(c.xyz())), x, y, z);
}

namespace detail {

#if defined(__x86_64__)
__attribute__((target("f16c"))) inline float4 half4_f16c(const std::byte* p) {
    int64_t bits;
    std::memcpy(&bits, p, sizeof bits);
    alignas(16) float out[4];
    _mm_store_ps(out, _mm_cvtph_ps(_mm_cvtsi64_si128(bits)));
    return {out[0], out[1], out[2], out[3]};
}
__attribute__((target("f16c"))) inline void store_half4_f16c(std::byte* p, const float4& v) {
    const int64_t bits =
        _mm_cvtsi128_si64(_mm_cvtps_ph(_mm_setr_ps(v.x, v.y, v.z, v.w), _MM_FROUND_TO_NEAREST_INT));
    std::memcpy(p, &bits, sizeof bits);
}
#endif

// One texel of a float frame or table, in either float width; Hardware takes the processor's half
// conversion (the caller has checked for it), which rounds as float_to_half does.
template <bool Hardware>
inline float4 load_float_texel(Format format, const std::byte* p) {
    if (format == Format::RGBA32Float) {
        float4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
#if defined(__x86_64__)
    if constexpr (Hardware) return half4_f16c(p);
#endif
    uint16_t h[4];
    std::memcpy(h, p, sizeof h);
    return {half_to_float(h[0]), half_to_float(h[1]), half_to_float(h[2]), half_to_float(h[3])};
}

template <bool Hardware>
inline void store_float_texel(Format format, std::byte* p, const float4& v) {
    if (format == Format::RGBA32Float) {
        std::memcpy(p, &v, sizeof v);
        return;
    }
#if defined(__x86_64__)
    if constexpr (Hardware) return store_half4_f16c(p, v);
#endif
    const uint16_t h[4] = {float_to_half(v.x), float_to_half(v.y), float_to_half(v.z), float_to_half(v.w)};
    std::memcpy(p, h, sizeof h);
}

inline bool is_float_format(Format f) {
    return f == Format::RGBA32Float || f == Format::RGBA16Float;
}

// The colour of texel (x, y) through the function's map: map<Hardware>(rgb) for a map that reads
// tables of its own, map(rgb, x, y) for one that moves with the position, else map(rgb).
template <bool Hardware, class F>
inline float3 mapped(const F& f, const float3& c, uint32_t x, uint32_t y) {
    if constexpr (requires { f.template map<Hardware>(c); })
        return f.template map<Hardware>(c);
    else if constexpr (requires { f.map(c, x, y); })
        return f.map(c, x, y);
    else
        return f.map(c);
}

template <bool Hardware, class F>
inline void map_float_row(const F& f, uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) {
    const Format in_format = f.source.format(), out_format = f.destination.format();
    const size_t in_step = texel_bytes(in_format), out_step = texel_bytes(out_format);
    const std::byte* in = f.source.texel(x_begin, y, z);
    std::byte* out = f.destination.texel(x_begin, y, z);
    for (uint32_t x = x_begin; x < x_end; ++x, in += in_step, out += out_step) {
        const float4 c = load_float_texel<Hardware>(in_format, in);
        store_float_texel<Hardware>(out_format, out, with_rgb(c, mapped<Hardware>(f, c.xyz(), x, y)));
    }
}

#if defined(__x86_64__)
// Texels of a half row widened into floats and narrowed back, two texels (eight values) a step, as
// half4_f16c and store_half4_f16c convert them one texel at a time.
__attribute__((target("avx,f16c"))) inline void widen_half_texels(float4* to, const std::byte* from,
                                                                  uint32_t count) {
    static_assert(sizeof(float4) == 4 * sizeof(float));
    auto* floats = reinterpret_cast<float*>(to);
    uint32_t i = 0;
    for (; i + 2 <= count; i += 2)
        _mm256_storeu_ps(floats + 4 * i,
                         _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8 * i))));
    if (i < count) to[i] = half4_f16c(from + 8 * i);
}
__attribute__((target("avx,f16c"))) inline void narrow_half_texels(std::byte* to, const float4* from,
                                                                   uint32_t count) {
    const auto* floats = reinterpret_cast<const float*>(from);
    uint32_t i = 0;
    for (; i + 2 <= count; i += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8 * i),
                         _mm256_cvtps_ph(_mm256_loadu_ps(floats + 4 * i), _MM_FROUND_TO_NEAREST_INT));
    if (i < count) store_half4_f16c(to + 8 * i, from[i]);
}

// The texels of a row in blocks that fit the first-level cache: each block is read whole (a half
// block widened into floats), `texel(c, x)` maps its texels one by one, and it is written whole
// (narrowed back for a half destination), so the conversions take eight values an instruction
// instead of four, and a function may still run in place.
inline constexpr uint32_t kRowBlock = 64;
// Room for a block's texels, left as it is: every texel is written before it is read, and the
// zeros a float4 array starts with would cost as much as a block's conversion.
struct RowBlock {
    alignas(32) std::byte bytes[kRowBlock * sizeof(float4)];
    float4* texels() { return reinterpret_cast<float4*>(bytes); }
};
template <class Texel>
__attribute__((target("avx,f16c"), always_inline)) inline void for_row_blocks(const Texture& source,
                                                                              const Texture& destination,
                                                                              uint32_t y, uint32_t x_begin,
                                                                              uint32_t x_end, uint32_t z,
                                                                              Texel&& texel) {
    const bool half_in = source.format() == Format::RGBA16Float;
    const bool half_out = destination.format() == Format::RGBA16Float;
    RowBlock room;
    float4* const block = room.texels();
    for (uint32_t x0 = x_begin; x0 < x_end; x0 += kRowBlock) {
        const uint32_t n = std::min(kRowBlock, x_end - x0);
        const std::byte* in = source.texel(x0, y, z);
        std::byte* out = destination.texel(x0, y, z);
        if (half_in)
            widen_half_texels(block, in, n);
        else
            std::memcpy(block, in, n * sizeof(float4));
        for (uint32_t i = 0; i < n; ++i) block[i] = texel(block[i], x0 + i);
        if (half_out)
            narrow_half_texels(out, block, n);
        else
            std::memcpy(out, block, n * sizeof(float4));
    }
}

template <class F>
__attribute__((target("avx,f16c"), flatten)) void map_float_row_f16c(const F& f, uint32_t y, uint32_t x_begin,
                                                                     uint32_t x_end, uint32_t z) {
    if (f.source.format() == Format::RGBA32Float && f.destination.format() == Format::RGBA32Float)
        return map_float_row<true>(f, y, x_begin, x_end, z);
    for_row_blocks(f.source, f.destination, y, x_begin, x_end, z,
                   [&](const float4& c, uint32_t x) { return with_rgb(c, mapped<true>(f, c.xyz(), x, y)); });
}
#else
template <class F>
void map_float_row_f16c(const F& f, uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) {
    map_float_row<false>(f, y, x_begin, x_end, z);
}
#endif

}  // namespace detail

// Texels of float frames and tables read and written straight, for maps that read tables of their
// own.
using detail::is_float_format;
using detail::load_float_texel;
using detail::store_float_texel;

// Both forms of a per-pixel colour function, from its map. F derives from PerPixel<F>, has members
//   Texture source, destination;
//   float3 map(const float3& rgb) const;     the texel's colour; alpha passes unchanged
// (or float3 map(const float3& rgb, uint32_t x, uint32_t y) const for a map that moves with the
// position, or template <bool Hardware> float3 map(const float3&) const for one that reads a table
// of its own, Hardware saying the half conversion may be the processor's), and is registered with
// TSLN_ROW_KERNEL(F). The per-texel form reads the source at the destination's grid positions
// (sampled when the sizes differ); the row form runs frames of equal sizes in 32-bit and 16-bit
// floats straight along their rows, with halves converted in hardware where the processor can. Each
// texel is read before it is written, so a function may run in place.
template <class F>
struct PerPixel {
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const F& f = static_cast<const F&>(*this);
        map_texel(f.source, f.destination, x, y, z,
                  [&](const float3& c) { return detail::mapped<false>(f, c, x, y); });
    }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const F& f = static_cast<const F&>(*this);
        if (f.source.extent() == f.destination.extent() && detail::is_float_format(f.source.format()) &&
            detail::is_float_format(f.destination.format())) {
            if (processor::has_f16c())
                detail::map_float_row_f16c(f, y, x_begin, x_end, z);
            else
                detail::map_float_row<false>(f, y, x_begin, x_end, z);
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};

inline float3 exp2(const float3& v) {
    return {std::exp2(v.x), std::exp2(v.y), std::exp2(v.z)};
}

inline float max3(const float3& c) {
    return std::max(c.x, std::max(c.y, c.z));
}
inline float min3(const float3& c) {
    return std::min(c.x, std::min(c.y, c.z));
}

inline float smoothstep(float edge0, float edge1, float v) {
    if (!(edge1 > edge0)) return v < edge0 ? 0.0f : 1.0f;
    const float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The print LUT's domain: lattice coordinate u stands for the working-space value kShaperTop × u⁴,
// so [0, kShaperTop] is covered with fine steps in the shadows. The top puts mid-grey (18 % linear,
// 0.18^(1 / 2.2) encoded) on the point u = 26 / 64 of a 65-point lattice, so that a print which
// holds mid-grey holds it exactly.
inline constexpr float kShaperTop = 16.838911f;

inline float shaper_encode(float linear) {
    return std::sqrt(std::sqrt(std::max(linear, 0.0f) * (1.0f / kShaperTop)));
}
inline float shaper_decode(float u) {
    const float u2 = u * u;
    return u2 * u2 * kShaperTop;
}

}  // namespace tsln::kl::colour
