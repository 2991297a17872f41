// Halation: the warm glow that bright highlights throw around themselves when light passes through
// the emulsion, reflects off the film base and exposes the red (and a little of the green) layer
// again, a little way off.
//
// kernel_halation_mask and kernel_halation_contrast: the emission of each texel, its luminance
//   weighted by where it lies on the ramp from `low` to `high` (a smooth step), written as grey. The
//   mask is taken from the full frame (sampled at the analysis size), the contrast layer from the
//   eroded analysis picture. Shadows lie at the foot of the ramp and emit next to nothing.
// kernel_halation_layer: the pass has blurred both emissions per channel, red widest, green by the
//   hue's share of that, blue not at all. The glow a texel receives is what its neighbourhood emits
//   beyond its own emission: the blurred mask less the texel's own emission, plus the wider blurred
//   contrast layer less the analysis picture's own emission, weighted by the global diffusion. A flat
//   picture, bright or dark, therefore receives nothing: halation never lifts shadows or tints a
//   frame, it only spills light out of highlights into what lies around them. The glow's faint tail is
//   lifted by the amplify setting (a power below 1), scaled by the impact, and fades over texels
//   that are themselves brighter than the threshold. It is laid on red and green only; the blue
//   compensation takes blue out where the glow lies, so that it reads warmer still. The mask view
//   shows the glow alone, on black.
#include "metallib/arguments/halation.h"

#include <algorithm>
#include <cmath>

#include "metallib/colour.h"
#include "metallib/layer_rows.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

// Emission is held here: a specular highlight should not throw a glow that floods the frame.
constexpr float kMaxEmission = 16.0f;
// How much of the emitted light comes back as halation at full impact and neutral amplify.
constexpr float kStrength = 1.0f;
// The green layer records less of the scattered light than the red one: the halo reads orange-red.
constexpr float kGreenShare = 0.45f;
// Below this a glow is rounding in the half-float analysis textures, not light.
constexpr float kFloor = 1.0f / 4096.0f;
// The blurred emission is read from half floats: a texel's own emission counts this much higher,
// so that a flat area's rounding never reads as glow.
constexpr float kOwnMargin = 1.0f + 1.0f / 512.0f;

inline float emission(const float4& c, float low, float high) {
    const float y = colour::luminance(c.xyz());
    if (!(y > 0.0f)) return 0.0f;  // also not a number
    return std::min(y, kMaxEmission) * colour::smoothstep(low, high, y);
}

struct HalationEmissionFn {
    using Args = args::HalationEmission;
    Texture source, destination;
    float low, high;
    explicit HalationEmissionFn(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          low(a.value(Args::low)),
          high(a.value(Args::high)) {}
    Extent extent() const { return destination.extent(); }
    float4 grey(const float4& c) const {
        const float e = emission(c, low, high);
        return {e, e, e, 1.0f};
    }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(grey(source.read_for(destination.extent(), x, y, z)), x, y, z);
    }
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const RowReader in(source, destination.extent(), y, z);
        const RowWriter out(destination, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x) out(x, grey(in(x)));
    }
};
TSLN_KERNEL_AS(HalationEmissionFn, args::HalationMask::name);
TSLN_KERNEL_AS(HalationEmissionFn, args::HalationContrast::name);

struct HalationLayer {
    using Args = args::HalationLayer;
    Texture source, destination, picture, contrast, mask;
    bool mask_view;
    float gain, threshold, low, high, global_diffusion, inverse_power, blue_compensation;

    explicit HalationLayer(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          picture(a.texture(Args::picture)),
          contrast(a.texture(Args::contrast)),
          mask(a.texture(Args::mask)),
          mask_view(a.value(Args::mask_view)),
          threshold(a.value(Args::threshold)),
          low(a.value(Args::low)),
          high(a.value(Args::high)),
          global_diffusion(std::max(a.value(Args::global_diffusion), 0.0f)),
          blue_compensation(std::clamp(a.value(Args::blue_compensation), 0.0f, 1.0f)) {
        // Amplify at its least leaves the glow as it is; above, it lifts the faint tail.
        const float p = a.value(Args::inverse_power);
        inverse_power = p > 0.0f && p <= 1.0f ? p : 1.0f;
        gain =
            kStrength * std::max(a.value(Args::opacity), 0.0f) * std::max(1.0f + a.value(Args::power), 0.0f);
        if (!std::isfinite(gain)) gain = 0.0f;
    }
    Extent extent() const { return destination.extent(); }

    float shaped(float g) const {
        if (!(g > kFloor)) return 0.0f;
        return g < 1.0f && inverse_power != 1.0f ? std::pow(g, inverse_power) : g;
    }

    float4 layered(const float4& c, const float4& p, const float4& l, const float4& m) const {
        const float own = emission(c, low, high) * kOwnMargin;
        const float own_picture = emission(p, low, high) * kOwnMargin;
        const float y = colour::luminance(c.xyz());
        // Texels exposed past the threshold take less of the glow.
        const float keep =
            1.0f - colour::smoothstep(threshold, threshold + 1.0f, std::isfinite(y) ? y : 0.0f);
        // The dilated mask bounds the halo; within it the smoothly spread contrast layer shapes it,
        // and the global diffusion carries that layer's scatter further out.
        auto glow = [&](float mask_value, float contrast_value) {
            const float local = std::max(mask_value - own, 0.0f);
            const float wide = std::max(contrast_value - own_picture, 0.0f);
            return gain * keep * shaped(std::sqrt(local * wide) + global_diffusion * wide);
        };
        const float red = glow(m.x, l.x), green = kGreenShare * glow(m.y, l.y);
        if (mask_view) return {red, green, 0.0f, c.w};
        if (red == 0.0f && green == 0.0f) return c;
        const float blue = c.z * (1.0f - blue_compensation * std::min(red, 1.0f));
        return {c.x + red, c.y + green, blue, c.w};
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = destination.extent();
        destination.write(layered(source.read_for(grid, x, y, z), picture.read_for(grid, x, y, z),
                                  contrast.read_for(grid, x, y, z), mask.read_for(grid, x, y, z)),
                          x, y, z);
    }
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Extent grid = destination.extent();
        const RowReader c(source, grid, y, z), p(picture, grid, y, z), l(contrast, grid, y, z),
            m(mask, grid, y, z);
        const RowWriter out(destination, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x) out(x, layered(c(x), p(x), l(x), m(x)));
    }
};
TSLN_ROW_KERNEL(HalationLayer);

}  // namespace
