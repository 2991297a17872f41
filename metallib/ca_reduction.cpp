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

struct CAReduction {
    using Args = args::CAReduction;
    Texture source, destination, mask, average;

    explicit CAReduction(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          mask(a.texture(Args::mask)),
          average(a.texture(Args::average)) {}

    Extent extent() const { return destination.extent(); }

    float4 corrected(const float4& picture, uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = extent();
        const float m = mask.read_for(grid, x, y, z).x;
        if (!(m > 0.0f)) return picture;
        const float own = colour::luminance(picture.xyz());
        const float4 local = average.read_for(grid, x, y, z);
        const float around = colour::luminance(local.xyz());
        if (!(own > 0.0f) || !(around > kDarkAverage)) return picture;
        const float3 target = local.xyz() * (own / around);
        const float3 rgb = picture.xyz() + (target - picture.xyz()) * std::min(m, 1.0f);
        return finite(rgb) ? colour::with_rgb(picture, rgb) : picture;
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(corrected(source.read_for(extent(), x, y, z), x, y, z), x, y, z);
    }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (source.extent() != extent() || !float_frames(source, destination)) {
            for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
            return;
        }
        const bool half_out = destination.format() == Format::RGBA16Float;
        for (uint32_t x = x_begin; x < x_end; ++x)
            detail::store_row_texel(destination.texel(x, y, z),
                                    corrected(row_texel(source, x, y, z), x, y, z), half_out);
    }
};
TSLN_ROW_KERNEL(CAReduction);

}  // namespace
