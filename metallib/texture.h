#pragma once

// Texture views for compute functions: read and write RGBA as floats or unsigned integers whatever
// the storage, and sample 1D, 2D and 3D textures at normalised coordinates, clamped to the edge.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "metallib/abi.h"
#include "metallib/texel.h"
#include "metallib/vector.h"

namespace tsln::kl {

struct Extent {
    uint32_t width = 1, height = 1, depth = 1;
    friend constexpr bool operator==(const Extent&, const Extent&) = default;
};

enum class Filter { nearest, linear };

// Normalised coordinates, clamp to edge; the filter picks nearest texel or (bi/tri)linear blend.
struct Sampler {
    Filter filter = Filter::linear;
};
inline constexpr Sampler nearest_sampler{Filter::nearest};
inline constexpr Sampler linear_sampler{Filter::linear};

class Texture {
  public:
    Texture() = default;
    explicit Texture(const TSLN_KL_Texture& t)
        : data_(static_cast<std::byte*>(t.data)),
          format_(static_cast<Format>(t.format)),
          width_(t.width),
          height_(t.height),
          depth_(t.depth),
          bytes_per_pixel_(texel_bytes(static_cast<Format>(t.format))),
          bytes_per_row_(t.bytes_per_row),
          bytes_per_image_(t.bytes_per_image) {}

    uint32_t get_width() const { return width_; }
    uint32_t get_height() const { return height_; }
    uint32_t get_depth() const { return depth_; }
    Extent extent() const { return {width_, height_, depth_}; }
    Format format() const { return format_; }
    bool contains(uint32_t x, uint32_t y = 0, uint32_t z = 0) const {
        return x < width_ && y < height_ && z < depth_;
    }

    // Unchecked: the position must lie inside the texture.
    std::byte* texel(uint32_t x, uint32_t y = 0, uint32_t z = 0) const {
        return data_ + z * bytes_per_image_ + y * bytes_per_row_ + size_t(x) * bytes_per_pixel_;
    }
    // Row access for the common formats: null unless the texture has that format.
    float4* row_float4(uint32_t y, uint32_t z = 0) const {
        return format_ == Format::RGBA32Float ? reinterpret_cast<float4*>(texel(0, y, z)) : nullptr;
    }
    uint16_t* row_half4(uint32_t y, uint32_t z = 0) const {
        return format_ == Format::RGBA16Float ? reinterpret_cast<uint16_t*>(texel(0, y, z)) : nullptr;
    }

    float4 read(uint32_t x, uint32_t y = 0, uint32_t z = 0) const {
        const std::byte* p = texel(x, y, z);
        if (format_ == Format::RGBA32Float) return detail::load<float4>(p);
        return load_float4(format_, p);
    }
    uint4 read_uint(uint32_t x, uint32_t y = 0, uint32_t z = 0) const {
        return load_uint4(format_, texel(x, y, z));
    }
    void write(const float4& v, uint32_t x, uint32_t y = 0, uint32_t z = 0) const {
        std::byte* p = texel(x, y, z);
        if (format_ == Format::RGBA32Float) return detail::store(p, v);
        store_float4(format_, p, v);
    }
    void write_uint(const uint4& v, uint32_t x, uint32_t y = 0, uint32_t z = 0) const {
        store_uint4(format_, texel(x, y, z), v);
    }

    float4 sample(const Sampler& s, float u) const {
        if (s.filter == Filter::nearest) return read(nearest(u, width_));
        const Taps tx = taps(u, width_);
        return mix(read(tx.i0), read(tx.i1), tx.t);
    }
    float4 sample(const Sampler& s, const float2& uv) const {
        if (s.filter == Filter::nearest) return read(nearest(uv.x, width_), nearest(uv.y, height_));
        const Taps tx = taps(uv.x, width_), ty = taps(uv.y, height_);
        return mix(mix(read(tx.i0, ty.i0), read(tx.i1, ty.i0), tx.t),
                   mix(read(tx.i0, ty.i1), read(tx.i1, ty.i1), tx.t), ty.t);
    }
    float4 sample(const Sampler& s, const float3& uvw) const {
        if (s.filter == Filter::nearest)
            return read(nearest(uvw.x, width_), nearest(uvw.y, height_), nearest(uvw.z, depth_));
        const Taps tx = taps(uvw.x, width_), ty = taps(uvw.y, height_), tz = taps(uvw.z, depth_);
        auto plane = [&](uint32_t z) {
            return mix(mix(read(tx.i0, ty.i0, z), read(tx.i1, ty.i0, z), tx.t),
                       mix(read(tx.i0, ty.i1, z), read(tx.i1, ty.i1, z), tx.t), ty.t);
        };
        return mix(plane(tz.i0), plane(tz.i1), tz.t);
    }

    // sample(linear_sampler, uv) of a 2D texture, its texels read by `load` (a texel's bytes to
    // RGBA floats) without the format's dispatch; the caller picks `load` for the format.
    template <class Load>
    float4 sample_linear_with(const float2& uv, const Load& load) const {
        const LinearFootprint f = linear_footprint(uv);
        return mix(mix(load(f.top), load(f.top + f.step), f.tx),
                   mix(load(f.bottom), load(f.bottom + f.step), f.tx), f.ty);
    }
    // The texels sample(linear_sampler, uv) of a 2D texture reads: the left one of its top and of
    // its bottom row, each with its right neighbour `step` bytes on (0 at the last column, where
    // the edge repeats), and the weights across and down. A function that reads both neighbours at
    // once mixes them as sample_linear_with does.
    struct LinearFootprint {
        const std::byte* top;
        const std::byte* bottom;
        size_t step;
        float tx, ty;
    };
    LinearFootprint linear_footprint(const float2& uv) const {
        const Taps tx = taps(uv.x, width_), ty = taps(uv.y, height_);
        const size_t left = size_t(tx.i0) * bytes_per_pixel_;
        return {data_ + ty.i0 * bytes_per_row_ + left, data_ + ty.i1 * bytes_per_row_ + left,
                tx.i1 == tx.i0 ? 0 : size_t(bytes_per_pixel_), tx.t, ty.t};
    }
    // The same for a 2D rgba32float texture; the caller checks the format.
    float4 sample_linear_float4(const float2& uv) const {
        return sample_linear_with(uv, [](const std::byte* p) { return detail::load<float4>(p); });
    }

    // The value for position (x, y, z) of a grid of `grid` size: the texel itself when the sizes
    // agree, else a linear sample at the position's normalised texel centre.
    float4 read_for(const Extent& grid, uint32_t x, uint32_t y = 0, uint32_t z = 0) const {
        if (grid == extent()) return read(x, y, z);
        const float u = (float(x) + 0.5f) / float(grid.width);
        if (height_ == 1 && depth_ == 1) return sample(linear_sampler, u);
        const float v = (float(y) + 0.5f) / float(grid.height);
        if (depth_ == 1) return sample(linear_sampler, float2{u, v});
        return sample(linear_sampler, float3{u, v, (float(z) + 0.5f) / float(grid.depth)});
    }

  private:
    struct Taps {
        uint32_t i0, i1;
        float t;
    };
    // Non-finite coordinates land on the first texel rather than on undefined conversions.
    static float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }
    static uint32_t nearest(float u, uint32_t size) {
        const float x = std::clamp(finite_or_zero(u) * float(size), 0.0f, float(size - 1));
        return static_cast<uint32_t>(x);
    }
    static Taps taps(float u, uint32_t size) {
        const float x = std::clamp(finite_or_zero(u) * float(size) - 0.5f, 0.0f, float(size - 1));
        const float base = std::floor(x);
        const uint32_t i0 = static_cast<uint32_t>(base);
        return {i0, std::min(i0 + 1, size - 1), x - base};
    }

    std::byte* data_ = nullptr;
    Format format_ = Format::RGBA32Float;
    uint32_t width_ = 0, height_ = 0, depth_ = 0;
    uint32_t bytes_per_pixel_ = 16;
    uint64_t bytes_per_row_ = 0, bytes_per_image_ = 0;
};

}  // namespace tsln::kl
