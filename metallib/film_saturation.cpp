// Print saturation: each colour moved away from (or towards) the grey of its luminance. The
// vibrance adds saturation to the least saturated colours only; the print page sends none.
#include "metallib/arguments/film_saturation.h"

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

struct FilmSaturation : colour::PerPixel<FilmSaturation> {
    using Args = args::FilmSaturation;
    Texture source, destination;
    float vibrance, saturation;
    bool nothing_to_do;
    explicit FilmSaturation(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          vibrance(a.value(Args::vibrance)),
          saturation(a.value(Args::saturation)),
          nothing_to_do(vibrance == 0.0f && saturation == 1.0f && colour::same_texture(source, destination)) {
    }
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }
    float3 map(const float3& c) const {
        const float l = colour::luminance(c);
        float s = saturation;
        if (vibrance != 0.0f) {
            const float top = colour::max3(c);
            const float chroma = top > 1e-6f ? (top - colour::min3(c)) / top : 0.0f;
            s += vibrance * (1.0f - std::clamp(chroma, 0.0f, 1.0f));
        }
        return float3{l, l, l} + (c - float3{l, l, l}) * s;
    }
};
TSLN_ROW_KERNEL(FilmSaturation);

}  // namespace
