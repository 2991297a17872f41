// The fringe reduction's two functions.
//
// kernel_ca_reduction_overlay: the correction mask of the analysis picture. A colour fringe is a
//   texel more colourful than its surroundings (the blurred picture) on a strong edge; the mask is
//     amount × edge^(1 / (1 + reach)) × smoothstep(start, full, |chroma(texel)| − |chroma(blurred)|)
//   held to [0, 1], where chroma is the colour less its luminance, relative to the luminance. A
//   wider reach lifts the soft flanks of the edge map, so the mask reaches further from the edge.
//   Flat pictures (no edge), neutral edges and evenly coloured areas (no excess chroma) get 0. The
//   mask is written as grey with alpha 1 over the edge map it reads at the same texel, so the
//   function runs in place on it.
// kernel_ca_reduction: the corrected frame. Each texel keeps its luminance and takes, as far as the
//   mask says, the colour of the local average (the analysis picture after the saturation average);
//   where the mask is 0 the texel is written unchanged. The source is read only at the written
//   texel, so the function runs in place; the mask and the average are read at normalised
//   coordinates, being of the analysis size.
#include "metallib/arguments/ca_reduction.h"

#include <algorithm>
#include <cmath>

#include "metallib/colour.h"
#include "metallib/processor.h"
#include "metallib/rows.h"
#include "metallib/texel_rows.h"

using namespace tsln::kl;

namespace {

inline bool float_frames(const Texture& a, const Texture& b) {
    return detail::is_float_frame(a.format()) && detail::is_float_frame(b.format());
}
inline float4 row_texel(const Texture& t, uint32_t x, uint32_t y, uint32_t z) {
    return detail::load_row_texel(t.texel(x, y, z), t.format() == Format::RGBA16Float);
}
inline bool finite(const float3& c) {
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

// ---------------------------------------------------------------------------------------------
// The mask

// Keeps near-black noise from reading as strong colour.
constexpr float kChromaFloor = 0.02f;
// How much more chroma than its surroundings a texel needs before it starts to count as a fringe,
// and from where on it counts fully.
constexpr float kFringeStart = 0.05f;
constexpr float kFringeFull = 0.5f;

inline float chroma(const float4& c) {
    const float3 rgb = c.xyz();
    const float y = colour::luminance(rgb);
    const float3 d = rgb - y;
    return std::sqrt(dot(d, d)) / (std::max(y, 0.0f) + kChromaFloor);
}

struct CAReductionOverlay {
    using Args = args::CAReductionOverlay;
    Texture source, destination, edges, blurred;
    float amount;
    float exponent;  // 1 / (1 + reach)

    explicit CAReductionOverlay(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          edges(a.texture(Args::edges)),
          blurred(a.texture(Args::blurred)),
          amount(a.value(Args::amount)),
          exponent(exponent_of(a.value(Args::reach))) {}

    // A reach below 0 (or not a number) counts as 0.
    static float exponent_of(float reach) { return reach > 0.0f ? 1.0f / (1.0f + reach) : 1.0f; }

    Extent extent() const { return destination.extent(); }

    float mask(const float4& picture, const float4& edge, const float4& around) const {
        const float e = edge.x > 0.0f ? std::pow(std::min(edge.x, 1.0f), exponent) : 0.0f;
        const float fringe = colour::smoothstep(kFringeStart, kFringeFull, chroma(picture) - chroma(around));
        const float m = amount * e * fringe;
        // Not a number (a picture that is not finite) reads as nothing to correct.
        return m > 0.0f ? std::min(m, 1.0f) : 0.0f;
    }
    static float4 grey(float m) { return {m, m, m, 1.0f}; }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = extent();
        const float m = mask(source.read_for(grid, x, y, z), edges.read_for(grid, x, y, z),
                             blurred.read_for(grid, x, y, z));
        destination.write(grey(m), x, y, z);
    }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Extent grid = extent();
        if (source.extent() != grid || edges.extent() != grid || blurred.extent() != grid ||
            !float_frames(source, destination) || !float_frames(edges, blurred)) {
            for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
            return;
        }
        const bool half_out = destination.format() == Format::RGBA16Float;
        for (uint32_t x = x_begin; x < x_end; ++x) {
            const float m =
                mask(row_texel(source, x, y, z), row_texel(edges, x, y, z), row_texel(blurred, x, y, z));
            detail::store_row_texel(destination.texel(x, y, z), grey(m), half_out);
        }
    }
};
TSLN_ROW_KERNEL(CAReductionOverlay);

// ---------------------------------------------------------------------------------------------
// The correction

// Below this luminance the local average holds no colour to take.
constexpr float kDarkAverage = 1e-6f;

// Linear samples of a 2D float texture along one row of a grid of another size, the same values
// as Texture::read_for gives: the two rows and the vertical weight are found once for the row.
class RowSampler {
  public:
    RowSampler(const Texture& t, const Extent& grid, uint32_t y)
        : format_(t.format()),
          same_size_(t.extent() == grid),
          one_row_(t.get_height() == 1),
          width_(t.get_width()),
          grid_width_(float(grid.width)) {
        if (same_size_) {
            row0_ = row1_ = t.texel(0, y);
            return;
        }
        const Tap v = tap((float(y) + 0.5f) / float(grid.height), t.get_height());
        row0_ = t.texel(0, v.i0);
        row1_ = t.texel(0, v.i1);
        ty_ = v.t;
    }
    // Float textures of one slice: what the sampler reads.
    static bool fits(const Texture& t) { return detail::is_float_frame(t.format()) && t.get_depth() == 1; }

    // Hardware: the processor's half conversion may be used (the caller has checked for it).
    template <bool Hardware>
    float4 at(uint32_t x) const {
        if (same_size_) return load<Hardware>(row0_, x);
        const Tap u = tap((float(x) + 0.5f) / grid_width_, width_);
        const float4 top = lerp(load<Hardware>(row0_, u.i0), load<Hardware>(row0_, u.i1), u.t);
        if (one_row_) return top;
        return lerp(top, lerp(load<Hardware>(row1_, u.i0), load<Hardware>(row1_, u.i1), u.t), ty_);
    }

  private:
    struct Tap {
        uint32_t i0, i1;
        float t;
    };
    // As Texture's own: clamped to the edge, non-finite coordinates on the first texel.
    static Tap tap(float u, uint32_t size) {
        const float x = std::clamp((std::isfinite(u) ? u : 0.0f) * float(size) - 0.5f, 0.0f, float(size - 1));
        const float base = std::floor(x);
        const auto i0 = uint32_t(base);
        return {i0, std::min(i0 + 1, size - 1), x - base};
    }
    // mix() written out, so that it stays in registers.
    static float4 lerp(const float4& a, const float4& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    template <bool Hardware>
    float4 load(const std::byte* row, uint32_t i) const {
        return colour::load_float_texel<Hardware>(format_, row + size_t(i) * texel_bytes(format_));
    }

    Format format_;
    bool same_size_, one_row_;
    uint32_t width_;
    float grid_width_;
    const std::byte* row0_ = nullptr;
    const std::byte* row1_ = nullptr;
    float ty_ = 0.0f;
};

struct CAReduction {
    using Args = args::CAReduction;
    Texture source, destination, mask, average;

    explicit CAReduction(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          mask(a.texture(Args::mask)),
          average(a.texture(Args::average)) {}

    Extent extent() const { return destination.extent(); }

    // The texel from its mask value and the local average, which is asked for only where the mask
    // is above 0.
    template <class Average>
    static float4 corrected(const float4& picture, float m, const Average& local_average) {
        if (!(m > 0.0f)) return picture;
        // Written out lane by lane, so that nothing leaves the registers on the way.
        const float own = 0.2126f * picture.x + 0.7152f * picture.y + 0.0722f * picture.z;
        if (!(own > 0.0f)) return picture;
        const float4 local = local_average();
        const float around = 0.2126f * local.x + 0.7152f * local.y + 0.0722f * local.z;
        if (!(around > kDarkAverage)) return picture;
        const float gain = own / around, k = std::min(m, 1.0f);
        const float r = picture.x + (local.x * gain - picture.x) * k;
        const float g = picture.y + (local.y * gain - picture.y) * k;
        const float b = picture.z + (local.z * gain - picture.z) * k;
        if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return picture;
        return {r, g, b, picture.w};
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = extent();
        const float4 picture = source.read_for(grid, x, y, z);
        const float m = mask.read_for(grid, x, y, z).x;
        destination.write(corrected(picture, m, [&] { return average.read_for(grid, x, y, z); }), x, y, z);
    }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (source.extent() != extent() || !float_frames(source, destination) || !RowSampler::fits(mask) ||
            !RowSampler::fits(average)) {
            for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
            return;
        }
        if (processor::has_f16c())
            float_row_f16c(y, x_begin, x_end, z);
        else
            float_row<false>(y, x_begin, x_end, z);
    }

    template <bool Hardware>
    void float_row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const RowSampler masks(mask, extent(), y), averages(average, extent(), y);
        const Format in = source.format(), out = destination.format();
        for (uint32_t x = x_begin; x < x_end; ++x) {
            const float4 picture = colour::load_float_texel<Hardware>(in, source.texel(x, y, z));
            const float4 texel =
                corrected(picture, masks.at<Hardware>(x).x, [&] { return averages.at<Hardware>(x); });
            colour::store_float_texel<Hardware>(out, destination.texel(x, y, z), texel);
        }
    }
#if defined(__x86_64__)
    __attribute__((target("f16c"), flatten)) void float_row_f16c(uint32_t y, uint32_t x_begin, uint32_t x_end,
                                                                 uint32_t z) const {
        float_row<true>(y, x_begin, x_end, z);
    }
#else
    void float_row_f16c(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        float_row<false>(y, x_begin, x_end, z);
    }
#endif
};
TSLN_ROW_KERNEL(CAReduction);

}  // namespace
