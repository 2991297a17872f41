// The colour head of a printer: yellow, magenta and cyan filters in the printing light. A positive
// filter moves the picture towards its colour (yellow takes blue away, magenta green, cyan red), a
// negative one towards the complement, by up to one stop per channel at full strength. Preserving
// exposure scales the result so that a grey keeps its luminance; preserving density balances the
// three filters so that together they neither add nor take away light. Split toning then warms
// (positive) or cools (negative) shadows, midtones and highlights without changing their
// luminance, and the impact mixes the result over the picture.
#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

// Warm without changing luminance: red up, blue down, the luminance of the change taken away.
constexpr float3 kWarm{1.0f - 0.1404f, -0.1404f, -1.0f - 0.1404f};
constexpr float kToningScale = 0.25f;

struct ColorHead {
    static constexpr const char* name = "kernel_color_head";
    static constexpr TSLN_KL_Argument arguments[] = {texture_argument("source", 0),
                                                     texture_argument("destination", 1),
                                                     buffer_argument("yellow", 2),
                                                     buffer_argument("magenta", 3),
                                                     buffer_argument("cyan", 4),
                                                     buffer_argument("strength", 5),
                                                     buffer_argument("preserve_exposure", 6),
                                                     buffer_argument("shadows", 7),
                                                     buffer_argument("midtones", 8),
                                                     buffer_argument("highlights", 9),
                                                     buffer_argument("opacity", 10),
                                                     buffer_argument("preserve_density", 11)};
    Texture source, destination;
    float3 gains;
    float shadows, midtones, highlights, opacity;
    bool toning;
    bool nothing_to_do;
    explicit ColorHead(const Arguments& a)
        : source(a.texture(0)),
          destination(a.texture(1)),
          shadows(a.value<float>(7)),
          midtones(a.value<float>(8)),
          highlights(a.value<float>(9)),
          opacity(a.value<float>(10)) {
        const float strength = a.value<float>(5);
        float3 stops = float3{-a.value<float>(4), -a.value<float>(3), -a.value<float>(2)} * strength;
        if (a.value<int32_t>(11) != 0) stops -= float3{1, 1, 1} * ((stops.x + stops.y + stops.z) / 3.0f);
        const bool filters_neutral = stops == float3{0.0f, 0.0f, 0.0f};
        gains = float3{1.0f, 1.0f, 1.0f};
        if (!filters_neutral) {
            gains = colour::exp2(stops);
            gains *= std::pow(1.0f / colour::luminance(gains), std::clamp(a.value<float>(6), 0.0f, 1.0f));
        }
        toning = shadows != 0.0f || midtones != 0.0f || highlights != 0.0f;
        nothing_to_do =
            (opacity == 0.0f || (filters_neutral && !toning)) && colour::same_texture(source, destination);
    }
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        colour::map_texel(source, destination, x, y, z, [&](const float3& c) {
            float3 f = c * gains;
            if (toning) {
                const float l = std::clamp(colour::luminance(f), 0.0f, 1.0f);
                const float ws = (1.0f - l) * (1.0f - l), wh = l * l, wm = 1.0f - ws - wh;
                const float tone = shadows * ws + midtones * wm + highlights * wh;
                f *= float3{1, 1, 1} + kWarm * (kToningScale * tone);
            }
            return mix(c, f, opacity);
        });
    }
};
TSLN_KERNEL(ColorHead);

}  // namespace
