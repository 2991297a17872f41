// Bloom: the soft glow that light areas spread around themselves. The functions work on the pass's
// reduced picture, except the last, which lays the glow over the full frame.
//
// kernel_glowUpperThreshold: the emission, the light of texels whose luminance lies above the
//   threshold, faded in over `falloff` (in luminance) above it, in the texel's own colour. A texel at
//   or below the threshold emits nothing, so a frame below it comes out of the pass unchanged.
// kernel_glowReveresedEdges: the emission's luminance, held to [0, 1], as grey; inverted when told.
//   Inverted and widely blurred, it is low inside large light areas and 1 elsewhere.
// kernel_glowBrightness: the emission times the brightness gain (in place).
// kernel_glowBlendInverseMask: the emission times the blurred inverted mask (in place), so that large
//   light areas glow less than small lights and a bright sky does not wash the frame out.
// kernel_glowMaskBlender: the emission held back along the edge map, so that fine detail stays crisp
//   under the glow.
// kernel_glowBlender: the glow is the smoothed emission less, by the save-lights level, the emission
//   itself: at full level the lights keep their own look and only what lies around them glows. Its
//   saturation is mixed towards its luminance by the saturation setting and it is added to the frame
//   at the impact. The mask view shows the glow alone, on black. Where there is no glow the frame's
//   texel passes unchanged.
#include "metallib/arguments/bloom.h"

#include <algorithm>
#include <cmath>

#include "metallib/colour.h"
#include "metallib/layer_rows.h"
#include "metallib/rows.h"
#include "metallib/texel_rows.h"

using namespace tsln::kl;

namespace {

// Emission is held here: a specular highlight should not flood the frame with light.
constexpr float kMaxEmission = 16.0f;
// The share of the glow that an edge at full strength holds back.
constexpr float kEdgeHold = 0.5f;

inline float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}
inline float3 held(const float3& c) {
    return {std::clamp(finite_or_zero(c.x), 0.0f, kMaxEmission),
            std::clamp(finite_or_zero(c.y), 0.0f, kMaxEmission),
            std::clamp(finite_or_zero(c.z), 0.0f, kMaxEmission)};
}

// The per-texel forms of the functions that read only their own texel (and, at most, the same texel
// of one further texture): each is a struct with `float4 texel(const float4& c, const float4& other)`.
template <class Body, class Args>
struct GlowMap : Body {
    Texture source, destination, other;
    explicit GlowMap(const Arguments& a, const Texture& other_texture)
        : Body(a),
          source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          other(other_texture) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = destination.extent();
        const float4 o = other.get_width() ? other.read_for(grid, x, y, z) : float4{};
        destination.write(this->texel(source.read_for(grid, x, y, z), o), x, y, z);
    }
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Extent grid = destination.extent();
        if (!other.get_width()) {
            map_row(source, destination, y, x_begin, x_end, z,
                    [&](const float4& c, uint32_t) { return this->texel(c, float4{}); });
            return;
        }
        const RowReader in(source, grid, y, z), o(other, grid, y, z);
        const RowWriter out(destination, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x) out(x, this->texel(in(x), o(x)));
    }
};

struct UpperThresholdBody {
    float threshold, falloff;
    explicit UpperThresholdBody(const Arguments& a)
        : threshold(a.value(args::GlowUpperThreshold::threshold)),
          falloff(std::max(finite_or_zero(a.value(args::GlowUpperThreshold::falloff)), 0.0f)) {}
    float4 texel(const float4& c, const float4&) const {
        const float3 light = held(c.xyz());
        const float y = colour::luminance(light);
        if (!(y > threshold)) return {0.0f, 0.0f, 0.0f, 1.0f};
        const float w = colour::smoothstep(threshold, threshold + falloff, y);
        return {light.x * w, light.y * w, light.z * w, 1.0f};
    }
};
struct GlowUpperThreshold : GlowMap<UpperThresholdBody, args::GlowUpperThreshold> {
    using Args = args::GlowUpperThreshold;
    explicit GlowUpperThreshold(const Arguments& a) : GlowMap(a, Texture{}) {}
};
TSLN_ROW_KERNEL(GlowUpperThreshold);

struct ReversedEdgesBody {
    bool inverse;
    explicit ReversedEdgesBody(const Arguments& a) : inverse(a.value(args::GlowReversedEdges::inverse)) {}
    float4 texel(const float4& c, const float4&) const {
        const float m = std::clamp(finite_or_zero(colour::luminance(c.xyz())), 0.0f, 1.0f);
        const float v = inverse ? 1.0f - m : m;
        return {v, v, v, 1.0f};
    }
};
struct GlowReversedEdges : GlowMap<ReversedEdgesBody, args::GlowReversedEdges> {
    using Args = args::GlowReversedEdges;
    explicit GlowReversedEdges(const Arguments& a) : GlowMap(a, Texture{}) {}
};
TSLN_ROW_KERNEL(GlowReversedEdges);

struct BrightnessBody {
    float brightness;
    explicit BrightnessBody(const Arguments& a)
        : brightness(std::max(finite_or_zero(a.value(args::GlowBrightness::brightness)), 0.0f)) {}
    float4 texel(const float4& c, const float4&) const {
        return colour::with_rgb(c, held(c.xyz() * brightness));
    }
};
struct GlowBrightness : GlowMap<BrightnessBody, args::GlowBrightness> {
    using Args = args::GlowBrightness;
    explicit GlowBrightness(const Arguments& a) : GlowMap(a, Texture{}) {}
};
TSLN_ROW_KERNEL(GlowBrightness);

struct InverseMaskBody {
    explicit InverseMaskBody(const Arguments&) {}
    float4 texel(const float4& c, const float4& mask) const {
        return colour::with_rgb(c, c.xyz() * std::clamp(finite_or_zero(mask.x), 0.0f, 1.0f));
    }
};
struct GlowBlendInverseMask : GlowMap<InverseMaskBody, args::GlowBlendInverseMask> {
    using Args = args::GlowBlendInverseMask;
    explicit GlowBlendInverseMask(const Arguments& a) : GlowMap(a, a.texture(Args::inverse_mask)) {}
};
TSLN_ROW_KERNEL(GlowBlendInverseMask);

struct MaskBlenderBody {
    explicit MaskBlenderBody(const Arguments&) {}
    float4 texel(const float4& emission, const float4& edges) const {
        const float hold = 1.0f - kEdgeHold * std::clamp(finite_or_zero(edges.x), 0.0f, 1.0f);
        const float3 e = held(emission.xyz());
        return {e.x * hold, e.y * hold, e.z * hold, 1.0f};
    }
};
struct GlowMaskBlender : GlowMap<MaskBlenderBody, args::GlowMaskBlender> {
    using Args = args::GlowMaskBlender;
    explicit GlowMaskBlender(const Arguments& a) : GlowMap(a, a.texture(Args::edges)) {}
};
TSLN_ROW_KERNEL(GlowMaskBlender);

struct GlowBlender {
    using Args = args::GlowBlender;
    Texture source, destination, frame, emission;
    bool mask_view;
    float save_lights, impact, saturation;

    explicit GlowBlender(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          frame(a.texture(Args::frame)),
          emission(a.texture(Args::emission)),
          mask_view(a.value(Args::mask_view)),
          save_lights(std::clamp(finite_or_zero(a.value(Args::lights_mask_level)), 0.0f, 1.0f)),
          impact(std::max(finite_or_zero(a.value(Args::impact)), 0.0f)),
          saturation(std::max(finite_or_zero(a.value(Args::saturation)), 0.0f)) {}
    Extent extent() const { return destination.extent(); }

    float4 blended(const float4& c, const float4& smoothed, const float4& e) const {
        const float3 s = held(smoothed.xyz()), own = held(e.xyz());
        float3 glow{std::max(s.x - save_lights * own.x, 0.0f), std::max(s.y - save_lights * own.y, 0.0f),
                    std::max(s.z - save_lights * own.z, 0.0f)};
        const float y = colour::luminance(glow);
        glow = float3{y, y, y} + (glow - float3{y, y, y}) * saturation;
        glow = float3{std::max(glow.x, 0.0f), std::max(glow.y, 0.0f), std::max(glow.z, 0.0f)} * impact;
        if (mask_view) return {glow.x, glow.y, glow.z, c.w};
        if (glow.x == 0.0f && glow.y == 0.0f && glow.z == 0.0f) return c;
        return {c.x + glow.x, c.y + glow.y, c.z + glow.z, c.w};
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = destination.extent();
        destination.write(blended(frame.read_for(grid, x, y, z), source.read_for(grid, x, y, z),
                                  emission.read_for(grid, x, y, z)),
                          x, y, z);
    }
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Extent grid = destination.extent();
        const RowReader c(frame, grid, y, z), s(source, grid, y, z), e(emission, grid, y, z);
        const RowWriter out(destination, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x) out(x, blended(c(x), s(x), e(x)));
    }
};
TSLN_ROW_KERNEL(GlowBlender);

}  // namespace
