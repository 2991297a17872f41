// Vignette: the picture's exposure changed by `exposure` stops towards its edges. The distance
// from the centre is measured with the frame's corners at 1 when the ratio is 0 (an ellipse of the
// frame's shape); ratio 1 makes the shape a circle, −1 stretches it as much again the other way.
// The mask rises smoothly from the inner to the outer distance; opacity mixes the result in.
#include "metallib/arguments/vignette.h"

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

struct Vignette : colour::PerPixel<Vignette> {
    using Args = args::Vignette;
    Texture source, destination;
    float2 centre;
    float inner, outer, exposure, opacity;
    float2 axis_scale;  // from texture coordinates to the mask's distance units
    bool nothing_to_do;
    explicit Vignette(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          centre(a.value(Args::centre)),
          inner(a.value(Args::inner)),
          outer(a.value(Args::outer)),
          exposure(a.value(Args::exposure)),
          opacity(a.value(Args::opacity)),
          nothing_to_do((exposure == 0.0f || opacity == 0.0f) && colour::same_texture(source, destination)) {
        const Extent e = destination.extent();
        const float aspect = e.height ? float(e.width) / float(e.height) : 1.0f;
        const float ratio = std::clamp(a.value(Args::ratio), -1.0f, 1.0f);
        // 2 / √2: the half-frame to the corner's distance 1.
        const float unit = 1.41421356f;
        axis_scale = {unit * std::pow(aspect, ratio), unit};
    }
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }
    float3 map(const float3& c, uint32_t x, uint32_t y) const {
        const Extent e = destination.extent();
        const float u = (float(x) + 0.5f) / float(e.width) - centre.x;
        const float v = (float(y) + 0.5f) / float(e.height) - centre.y;
        const float dx = u * axis_scale.x, dy = v * axis_scale.y;
        const float mask = colour::smoothstep(inner, outer, std::sqrt(dx * dx + dy * dy));
        const float gain = 1.0f + (std::exp2(exposure * mask) - 1.0f) * opacity;
        return c * gain;
    }
};
TSLN_ROW_KERNEL(Vignette);

}  // namespace
