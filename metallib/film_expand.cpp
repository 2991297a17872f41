// Film expand: the picture's black and white points stretched to 0 and 1, like a levels control.
// Normal mode stretches each channel; luma mode stretches the luminance and scales the colour with
// it, so hues stay. Impact mixes the result in.
#include "metallib/arguments/film_expand.h"

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

constexpr int32_t kLumaMode = 1;

struct FilmExpand : colour::PerPixel<FilmExpand> {
    using Args = args::FilmExpand;
    Texture source, destination;
    float blacks, scale, impact;
    bool luma;
    bool nothing_to_do;
    // Black and white points that meet or cross leave the picture as it is.
    explicit FilmExpand(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          blacks(a.value(Args::blacks)),
          scale(a.value(Args::whites) - blacks > 1e-6f ? 1.0f / (a.value(Args::whites) - blacks) : 0.0f),
          impact(scale == 0.0f ? 0.0f : a.value(Args::impact)),
          luma(a.value(Args::mode) == kLumaMode),
          nothing_to_do((impact == 0.0f || (blacks == 0.0f && scale == 1.0f)) &&
                        colour::same_texture(source, destination)) {}
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }
    float stretch(float v) const { return (v - blacks) * scale; }
    float3 map(const float3& c) const {
        float3 expanded;
        if (!luma) {
            expanded = {stretch(c.x), stretch(c.y), stretch(c.z)};
        } else {
            const float l = colour::luminance(c);
            const float target = stretch(l);
            expanded = l > 1e-6f ? c * (target / l) : float3{target, target, target};
        }
        return mix(c, expanded, impact);
    }
};
TSLN_ROW_KERNEL(FilmExpand);

}  // namespace
