// Film expand: the picture's black and white points stretched to 0 and 1, like a levels control.
// Normal mode stretches each channel; luma mode stretches the luminance and scales the colour with
// it, so hues stay. Impact mixes the result in.
#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

constexpr int32_t kLumaMode = 1;

struct FilmExpand {
    static constexpr const char* name = "kernel_film_expand";
    static constexpr TSLN_KL_Argument arguments[] = {
        texture_argument("source", 0), texture_argument("destination", 1), buffer_argument("blacks", 2),
        buffer_argument("whites", 3),  buffer_argument("impact", 4),       buffer_argument("mode", 5)};
    Texture source, destination;
    float blacks, scale, impact;
    bool luma;
    bool nothing_to_do;
    // Black and white points that meet or cross leave the picture as it is.
    explicit FilmExpand(const Arguments& a)
        : source(a.texture(0)),
          destination(a.texture(1)),
          blacks(a.value<float>(2)),
          scale(a.value<float>(3) - blacks > 1e-6f ? 1.0f / (a.value<float>(3) - blacks) : 0.0f),
          impact(scale == 0.0f ? 0.0f : a.value<float>(4)),
          luma(a.value<int32_t>(5) == kLumaMode),
          nothing_to_do((impact == 0.0f || (blacks == 0.0f && scale == 1.0f)) &&
                        colour::same_texture(source, destination)) {}
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }
    float stretch(float v) const { return (v - blacks) * scale; }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        colour::map_texel(source, destination, x, y, z, [&](const float3& c) {
            float3 expanded;
            if (!luma) {
                expanded = {stretch(c.x), stretch(c.y), stretch(c.z)};
            } else {
                const float l = colour::luminance(c);
                const float target = stretch(l);
                expanded = l > 1e-6f ? c * (target / l) : float3{target, target, target};
            }
            return mix(c, expanded, impact);
        });
    }
};
TSLN_KERNEL(FilmExpand);

}  // namespace
