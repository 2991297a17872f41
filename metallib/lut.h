#pragma once

// Look-ups in colour LUT textures. Entry i of an axis of n entries stands for i / (n − 1); a
// colour between entries is interpolated linearly (trilinearly in 3D), and colours outside [0, 1]
// (or not finite) take the nearest edge. The square 2D layout is the one gpu/clut.h describes.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "metallib/texture.h"
#include "metallib/vector.h"

namespace tsln::kl::lut {

struct Axis {
    uint32_t i0 = 0, i1 = 0;
    float t = 0.0f;
};

// Where value v falls on an axis of n entries.
inline Axis axis(float v, uint32_t n) {
    if (n < 2) return {};
    const float last = float(n - 1);
    const float p = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) * last : 0.0f;
    const float base = std::min(std::floor(p), last);
    const uint32_t i0 = uint32_t(base);
    return {i0, std::min(i0 + 1, n - 1), p - base};
}

// The identity value of entry i of n (scaled and offset as the identity kernels are told).
inline float identity_value(uint32_t i, uint32_t n, float2 scale_offset) {
    return (n < 2 ? 0.0f : float(i) / float(n - 1)) * scale_offset.x + scale_offset.y;
}

// Each channel through its own curve.
inline float3 lookup_1d(const Texture& t, const float3& c) {
    const uint32_t n = t.get_width();
    auto channel = [&](float v, int k) {
        const Axis a = axis(v, n);
        return mix(t.read(a.i0)[k], t.read(a.i1)[k], a.t);
    };
    return {channel(c.x, 0), channel(c.y, 1), channel(c.z, 2)};
}

// Trilinear interpolation over entries fetched by `entry(r, g, b)`.
template <class Entry>
[[gnu::always_inline]] inline float3 trilinear(const Entry& entry, const float3& c, uint32_t n_r,
                                               uint32_t n_g, uint32_t n_b) {
    const Axis r = axis(c.x, n_r), g = axis(c.y, n_g), b = axis(c.z, n_b);
    auto plane = [&](uint32_t k) {
        return mix(mix(entry(r.i0, g.i0, k), entry(r.i1, g.i0, k), r.t),
                   mix(entry(r.i0, g.i1, k), entry(r.i1, g.i1, k), r.t), g.t);
    };
    return mix(plane(b.i0), plane(b.i1), b.t);
}

inline float3 lookup_3d(const Texture& t, const float3& c) {
    // Tables are float textures: read their entries straight, without the format's general path.
    if (t.format() == Format::RGBA32Float)
        return trilinear(
            [&](uint32_t r, uint32_t g, uint32_t b) {
                const float* p = reinterpret_cast<const float*>(t.texel(r, g, b));
                return float3{p[0], p[1], p[2]};
            },
            c, t.get_width(), t.get_height(), t.get_depth());
    return trilinear([&](uint32_t r, uint32_t g, uint32_t b) { return t.read(r, g, b).xyz(); }, c,
                     t.get_width(), t.get_height(), t.get_depth());
}

// Tile count of a square LUT texture of width w: round(∛w).
inline uint32_t square_tiles(uint32_t width) {
    return uint32_t(std::lround(std::cbrt(float(width))));
}

// Entries are fetched within the texture whatever its shape, so an image that is not a true
// square LUT reads wrong colours, never outside its memory.
inline float3 lookup_square(const Texture& t, const float3& c) {
    const uint32_t s = std::max(square_tiles(t.get_width()), 1u);
    const uint32_t n = s * s;
    const uint32_t w = t.get_width(), h = t.get_height();
    return trilinear(
        [&](uint32_t r, uint32_t g, uint32_t b) {
            const uint32_t x = std::min((b % s) * n + r, w - 1);
            const uint32_t y = std::min((b / s) * n + g, h - 1);
            return t.read(x, y).xyz();
        },
        c, n, n, n);
}

}  // namespace tsln::kl::lut
