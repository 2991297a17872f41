#pragma once

// Reading a further texture along a row of the grid a function writes: the layers, masks and
// analysis pictures that the film-look functions lay over a frame. A float texture of the grid's
// size is read straight from its row; a 2D float texture of another size is sampled linearly at the
// normalised centres of the grid's texels, its two rows found once for the whole row; anything else
// goes through Texture::read_for. Every form gives the bits of Texture::read_for.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "metallib/texel_rows.h"
#include "metallib/texture.h"

namespace tsln::kl {

class RowReader {
  public:
    RowReader(const Texture& texture, const Extent& grid, uint32_t y, uint32_t z)
        : texture_(texture),
          grid_(grid),
          y_(y),
          z_(z),
          half_(texture.format() == Format::RGBA16Float),
          step_(half_ ? 8 : 16) {
        const bool float_frame = detail::is_float_frame(texture.format());
        same_ = texture.extent() == grid;
        if (!float_frame || texture.get_width() == 0) return;
        if (same_) {
            direct_ = true;
            row0_ = texture.texel(0, y, z);
            return;
        }
        if (texture.get_depth() != 1 || texture.get_height() < 2 || grid.width == 0 || grid.height == 0)
            return;
        sampled_ = true;
        const Taps ty = taps((float(y) + 0.5f) / float(grid.height), texture.get_height());
        row0_ = texture.texel(0, ty.i0);
        row1_ = texture.texel(0, ty.i1);
        ty_ = ty.t;
    }

    float4 operator()(uint32_t x) const {
        if (direct_) return detail::load_row_texel(row0_ + size_t(x) * step_, half_);
        if (!sampled_) return texture_.read_for(grid_, x, y_, z_);
        const Taps tx = taps((float(x) + 0.5f) / float(grid_.width), texture_.get_width());
        const float4 a = at(row0_, tx.i0), b = at(row0_, tx.i1);
        const float4 c = at(row1_, tx.i0), d = at(row1_, tx.i1);
        return mix(mix(a, b, tx.t), mix(c, d, tx.t), ty_);
    }

  private:
    struct Taps {
        uint32_t i0, i1;
        float t;
    };
    // As the texture's own linear sampling: clamped to the edge, non-finite coordinates at texel 0.
    static Taps taps(float u, uint32_t size) {
        const float v = std::isfinite(u) ? u : 0.0f;
        const float x = std::clamp(v * float(size) - 0.5f, 0.0f, float(size - 1));
        const float base = std::floor(x);
        const auto i0 = static_cast<uint32_t>(base);
        return {i0, std::min(i0 + 1, size - 1), x - base};
    }
    float4 at(const std::byte* row, uint32_t i) const {
        return detail::load_row_texel(row + size_t(i) * step_, half_);
    }

    Texture texture_;
    Extent grid_;
    uint32_t y_, z_;
    bool half_;
    uint32_t step_;
    bool same_ = false, direct_ = false, sampled_ = false;
    const std::byte* row0_ = nullptr;
    const std::byte* row1_ = nullptr;
    float ty_ = 0.0f;
};

// Writes one texel of a row of a float frame (or any frame, through Texture::write).
class RowWriter {
  public:
    RowWriter(const Texture& texture, uint32_t y, uint32_t z)
        : texture_(texture),
          y_(y),
          z_(z),
          float_frame_(detail::is_float_frame(texture.format())),
          half_(texture.format() == Format::RGBA16Float) {}
    void operator()(uint32_t x, const float4& v) const {
        if (!float_frame_) return texture_.write(v, x, y_, z_);
        detail::store_row_texel(texture_.texel(x, y_, z_), v, half_);
    }

  private:
    Texture texture_;
    uint32_t y_, z_;
    bool float_frame_, half_;
};

}  // namespace tsln::kl
