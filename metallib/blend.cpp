// The blend of an overlay over the source, into the destination:
//   destination.rgb = source.rgb + (B(source.rgb, overlay.rgb) - source.rgb) × opacity × overlay.a × mask.rgb
//   destination.a   = source.a
// where B is the blend mode's colour and the mask (when bound) weights each channel. The overlay
// and the mask are read at the destination's texel centres, the overlay with the chosen filter.
// The modes follow the usual compositing formulas, without clamping: pictures here are scene-linear
// and may exceed 1.
#include "metallib/arguments/blend.h"

#include "metallib/blending_mode.h"
#include "metallib/kernel.h"
#include "metallib/resample.h"

using namespace tsln::kl;

namespace {

constexpr float3 kRec709Luma{0.2126f, 0.7152f, 0.0722f};

float luminance(const float3& c) {
    return dot(c, kRec709Luma);
}

float overlay_channel(float s, float o) {
    return s <= 0.5f ? 2.0f * s * o : 1.0f - 2.0f * (1.0f - s) * (1.0f - o);
}

// W3C soft light: darkens or lightens the source by the overlay, never past 0 or 1 for inputs in [0, 1].
float soft_light_channel(float s, float o) {
    if (o <= 0.5f) return s - (1.0f - 2.0f * o) * s * (1.0f - s);
    const float d = s <= 0.25f ? ((16.0f * s - 12.0f) * s + 4.0f) * s : std::sqrt(std::max(s, 0.0f));
    return s + (2.0f * o - 1.0f) * (d - s);
}

template <class F>
float3 per_channel(const float3& s, const float3& o, F&& f) {
    return {f(s.x, o.x), f(s.y, o.y), f(s.z, o.z)};
}

// An unknown mode blends as normal.
float3 blend_colour(int32_t mode, const float3& s, const float3& o) {
    switch (mode) {
        case TSLN_BlendingLuminosity:
            return s + (luminance(o) - luminance(s));
        case TSLN_BlendingMultiply:
            return s * o;
        case TSLN_BlendingScreen:
            return s + o - s * o;
        case TSLN_BlendingOverlay:
            return per_channel(s, o, overlay_channel);
        case TSLN_BlendingSoftLight:
            return per_channel(s, o, soft_light_channel);
        case TSLN_BlendingAdd:
            return s + o;
        default:
            return o;
    }
}

struct Blend {
    using Args = args::Blend;
    Texture source, destination, overlay, mask;
    bool has_mask;
    float opacity;
    int32_t mode;
    Interpolation interpolation;
    explicit Blend(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          overlay(a.texture(Args::overlay)),
          mask(a.texture_or_empty(Args::mask)),
          has_mask(a.value(Args::has_mask) && a.has_texture(Args::mask)),
          opacity(a.value(Args::opacity)),
          mode(a.value(Args::mode)),
          interpolation(static_cast<Interpolation>(a.value(Args::interpolation))) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = extent();
        const float4 s = source.read_for(grid, x, y, z);
        const float4 o = sample(interpolation, overlay, grid, x, y, z);
        const float3 weight = has_mask ? mask.read_for(grid, x, y, z).xyz() * (opacity * o.w)
                                       : float3{1.0f, 1.0f, 1.0f} * (opacity * o.w);
        const float3 colour = s.xyz();
        const float3 result = colour + (blend_colour(mode, colour, o.xyz()) - colour) * weight;
        destination.write(float4{result.x, result.y, result.z, s.w}, x, y, z);
    }
};
TSLN_KERNEL(Blend);

}  // namespace
