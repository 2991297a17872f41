#pragma once

// Colour helpers of the per-pixel film-look functions: luminance, per-pixel mapping of a frame, and
// the fourth-root shaper through which the print LUT covers scene-linear values with fine steps in
// the shadows.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "metallib/kernel.h"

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

// The print LUT's domain: lattice coordinate u stands for the linear value kShaperTop × u⁴, so
// [0, kShaperTop] is covered and a third of the lattice lies below mid-grey.
inline constexpr float kShaperTop = 16.0f;

inline float shaper_encode(float linear) {
    return std::sqrt(std::sqrt(std::max(linear, 0.0f) * (1.0f / kShaperTop)));
}
inline float shaper_decode(float u) {
    const float u2 = u * u;
    return u2 * u2 * kShaperTop;
}

}  // namespace tsln::kl::colour
