// Film compression: highlights above a knee roll off smoothly towards the white point, as film's
// shoulder does. The range sets how far below the white point the knee lies; colour density keeps
// the colour of compressed highlights (1: the brightest channel sets one scale for all three) or
// lets them bleach towards white (0: each channel compressed alone). Impact mixes the result in.
#include "metallib/arguments/film_compression.h"

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

struct Shoulder {
    float knee, white;
    // Values up to the knee pass; above it they approach the white point and never pass it. With
    // no room between knee and white, everything above is cut at white.
    float operator()(float v) const {
        if (!(v > knee)) return v;
        const float room = white - knee;
        if (!(room > 1e-6f)) return std::min(v, white);
        return knee + room * (1.0f - std::exp(-(v - knee) / room));
    }
};

struct FilmCompression : colour::PerPixel<FilmCompression> {
    using Args = args::FilmCompression;
    Texture source, destination;
    float impact;
    Shoulder shoulder;
    float color_density;
    bool nothing_to_do;
    explicit FilmCompression(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          impact(a.value(Args::impact)),
          shoulder{a.value(Args::white_point) * (1.0f - std::clamp(a.value(Args::range), 0.0f, 1.0f)),
                   a.value(Args::white_point)},
          color_density(std::clamp(a.value(Args::color_density), 0.0f, 1.0f)),
          nothing_to_do(impact == 0.0f && colour::same_texture(source, destination)) {}
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }
    float3 map(const float3& c) const {
        const float top = colour::max3(c);
        if (!(top > shoulder.knee)) return c;
        const float3 bleached{shoulder(c.x), shoulder(c.y), shoulder(c.z)};
        const float3 kept = c * (shoulder(top) / top);
        return mix(c, mix(bleached, kept, color_density), impact);
    }
};
TSLN_ROW_KERNEL(FilmCompression);

}  // namespace
