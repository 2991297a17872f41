// The colour head of a printer: yellow, magenta and cyan filters in the printing light. A positive
// filter moves the picture towards its colour (yellow takes blue away, magenta green, cyan red), a
// negative one towards the complement, by up to one stop per channel at full strength. Preserving
// exposure scales the result so that a grey keeps its luminance; preserving density balances the
// three filters so that together they neither add nor take away light. Split toning then warms
// (positive) or cools (negative) shadows, midtones and highlights without changing their
// luminance, and the impact mixes the result over the picture.
#include "metallib/arguments/color_head.h"

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

// Warm without changing luminance: red up, blue down, the luminance of the change taken away.
constexpr float3 kWarm{1.0f - 0.1404f, -0.1404f, -1.0f - 0.1404f};
constexpr float kToningScale = 0.25f;

struct ColorHead : colour::PerPixel<ColorHead> {
    using Args = args::ColorHead;
    static constexpr uint32_t max_total_threads_per_threadgroup = 4096;  // 256 × 16: long row segments
    static constexpr uint32_t thread_execution_width = 16;
    Texture source, destination;
    float3 gains;
    float shadows, midtones, highlights, opacity;
    bool toning;
    bool nothing_to_do;
    explicit ColorHead(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          shadows(a.value(Args::shadows)),
          midtones(a.value(Args::midtones)),
          highlights(a.value(Args::highlights)),
          opacity(a.value(Args::opacity)) {
        const float strength = a.value(Args::strength);
        float3 stops =
            float3{-a.value(Args::cyan), -a.value(Args::magenta), -a.value(Args::yellow)} * strength;
        if (a.value(Args::preserve_density) != 0)
            stops -= float3{1, 1, 1} * ((stops.x + stops.y + stops.z) / 3.0f);
        const bool filters_neutral = stops == float3{0.0f, 0.0f, 0.0f};
        gains = float3{1.0f, 1.0f, 1.0f};
        if (!filters_neutral) {
            gains = colour::exp2(stops);
            gains *= std::pow(1.0f / colour::luminance(gains),
                              std::clamp(a.value(Args::preserve_exposure), 0.0f, 1.0f));
        }
        toning = shadows != 0.0f || midtones != 0.0f || highlights != 0.0f;
        nothing_to_do =
            (opacity == 0.0f || (filters_neutral && !toning)) && colour::same_texture(source, destination);
    }
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }
    float3 map(const float3& c) const {
        float3 f = c * gains;
        if (toning) {
            const float l = std::clamp(colour::luminance(f), 0.0f, 1.0f);
            const float ws = (1.0f - l) * (1.0f - l), wh = l * l, wm = 1.0f - ws - wh;
            const float tone = shadows * ws + midtones * wm + highlights * wh;
            f *= float3{1, 1, 1} + kWarm * (kToningScale * tone);
        }
        return mix(c, f, opacity);
    }
};
TSLN_ROW_KERNEL(ColorHead);

}  // namespace
