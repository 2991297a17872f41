#pragma once

// Reading a texture at the positions of a grid of another size: every filter maps grid position
// (x, y) to the normalised texel centre ((x + 0.5) / grid width, (y + 0.5) / grid height) of the
// source, so that a resize keeps the picture's frame instead of cropping it. Edges clamp.
// When the sizes agree every filter returns the texel itself.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "metallib/texture.h"

namespace tsln::kl {

// The filters by the numbers the host side sends (its resample modes).
enum class Interpolation : int32_t { bilinear = 0, bicubic = 1, box_average = 2 };

namespace detail {

inline uint32_t clamp_index(int64_t i, uint32_t size) {
    return static_cast<uint32_t>(std::clamp<int64_t>(i, 0, int64_t(size) - 1));
}

// Catmull-Rom weights of the four taps around a sample t in [0, 1) past the second tap.
struct CubicWeights {
    float w[4];
    explicit CubicWeights(float t) {
        const float t2 = t * t, t3 = t2 * t;
        w[0] = 0.5f * (-t3 + 2.0f * t2 - t);
        w[1] = 0.5f * (3.0f * t3 - 5.0f * t2 + 2.0f);
        w[2] = 0.5f * (-3.0f * t3 + 4.0f * t2 + t);
        w[3] = 0.5f * (t3 - t2);
    }
};

// The source coordinate, in texels from the first texel's centre, of grid position `i`.
inline float source_coordinate(uint32_t i, uint32_t grid, uint32_t size) {
    return (float(i) + 0.5f) * float(size) / float(grid) - 0.5f;
}

inline uint32_t slice_of(const Texture& source, uint32_t z) {
    return std::min(z, source.get_depth() - 1);
}

}  // namespace detail

// Linear blend of the four texels around the texel centre.
inline float4 sample_bilinear(const Texture& source, const Extent& grid, uint32_t x, uint32_t y, uint32_t z) {
    return source.read_for(grid, x, y, z);
}

// Catmull-Rom over the 4 × 4 texels around the texel centre: sharper than bilinear, and exact
// at the texels themselves; it may overshoot at hard edges, as any interpolating cubic does.
inline float4 sample_bicubic(const Texture& source, const Extent& grid, uint32_t x, uint32_t y, uint32_t z) {
    const uint32_t width = source.get_width(), height = source.get_height();
    if (width == grid.width && height == grid.height) return source.read(x, y, detail::slice_of(source, z));
    const float sx = detail::source_coordinate(x, grid.width, width);
    const float sy = detail::source_coordinate(y, grid.height, height);
    const float fx = std::floor(sx), fy = std::floor(sy);
    const detail::CubicWeights wx(sx - fx), wy(sy - fy);
    const int64_t x0 = int64_t(fx) - 1, y0 = int64_t(fy) - 1;
    const uint32_t slice = detail::slice_of(source, z);
    uint32_t columns[4];
    for (int i = 0; i < 4; ++i) columns[i] = detail::clamp_index(x0 + i, width);
    float4 sum{};
    for (int j = 0; j < 4; ++j) {
        const uint32_t row = detail::clamp_index(y0 + j, height);
        float4 line{};
        for (int i = 0; i < 4; ++i) line += source.read(columns[i], row, slice) * wx.w[i];
        sum += line * wy.w[j];
    }
    return sum;
}

// The mean of the source area that the grid texel covers, each source texel weighted by the
// part of it inside that area: the right filter for reductions, where point filters alias.
inline float4 sample_box(const Texture& source, const Extent& grid, uint32_t x, uint32_t y, uint32_t z) {
    const uint32_t width = source.get_width(), height = source.get_height();
    const uint32_t slice = detail::slice_of(source, z);
    if (width == grid.width && height == grid.height) return source.read(x, y, slice);
    const float scale_x = float(width) / float(grid.width), scale_y = float(height) / float(grid.height);
    const float x0 = float(x) * scale_x, x1 = std::min(float(x + 1) * scale_x, float(width));
    const float y0 = float(y) * scale_y, y1 = std::min(float(y + 1) * scale_y, float(height));
    const uint32_t i_begin = uint32_t(x0), i_end = std::min(uint32_t(std::ceil(x1)), width);
    const uint32_t j_begin = uint32_t(y0), j_end = std::min(uint32_t(std::ceil(y1)), height);
    float4 sum{};
    float total = 0.0f;
    for (uint32_t j = j_begin; j < j_end; ++j) {
        const float wy = std::min(y1, float(j + 1)) - std::max(y0, float(j));
        if (wy <= 0.0f) continue;
        for (uint32_t i = i_begin; i < i_end; ++i) {
            const float w = (std::min(x1, float(i + 1)) - std::max(x0, float(i))) * wy;
            if (w <= 0.0f) continue;
            sum += source.read(i, j, slice) * w;
            total += w;
        }
    }
    return total > 0.0f ? sum / total
                        : source.read(std::min(i_begin, width - 1), std::min(j_begin, height - 1), slice);
}

// An unknown filter number reads bilinearly.
inline float4 sample(Interpolation filter, const Texture& source, const Extent& grid, uint32_t x, uint32_t y,
                     uint32_t z) {
    switch (filter) {
        case Interpolation::bicubic:
            return sample_bicubic(source, grid, x, y, z);
        case Interpolation::box_average:
            return sample_box(source, grid, x, y, z);
        default:
            return sample_bilinear(source, grid, x, y, z);
    }
}

}  // namespace tsln::kl
