// The film profile: a film stock's (or a print medium's) look, as up to three 3D LUTs applied one
// after the other. Per pixel, in this order:
//   1. push or pull: the exposure shifted by iso_index stops;
//   2. compression: with compression on, colours whose brightest channel lies above the knee roll
//      off smoothly towards the top of the LUTs' domain, keeping their hue, instead of meeting its
//      edge; compression_impact mixes that in;
//   3. the LUTs, in order (an unbound one is left out);
//   4. paper compensation: when asked for, the profile's own black and white (what its LUTs make of
//      0 and of 1) are stretched back to 0 and 1, so the base tint and the maximum density of the
//      stock leave the picture;
//   5. development: a push raises the contrast about mid-grey and a pull lowers it, as a power of
//      1 ± kDevelopmentContrast × (1 − iso_weight) that keeps black and mid-grey, so that small
//      corrections hardly change it;
//   6. profile_impact mixes the result with the input.
// Alpha passes unchanged. The function reads only the texel it writes.
#include "metallib/arguments/film_profile.h"

#include <cmath>

#include "metallib/colour.h"
#include "metallib/lut.h"

using namespace tsln::kl;

namespace {

// Where compression starts, and the top of the LUTs' domain it approaches.
constexpr float kCompressionKnee = 0.8f;
constexpr float kDomainTop = 1.0f;
constexpr float kDevelopmentContrast = 0.25f;
constexpr float kDevelopmentPivot = 0.18f;

float shoulder(float v) {
    if (!(v > kCompressionKnee)) return v;
    const float room = kDomainTop - kCompressionKnee;
    return kCompressionKnee + room * (1.0f - std::exp(-(v - kCompressionKnee) / room));
}

struct FilmProfile : colour::PerPixel<FilmProfile> {
    using Args = args::FilmProfile;
    Texture source, destination;
    Texture luts[3];
    uint32_t lut_count = 0;
    float impact;
    float exposure_gain;
    bool compress;
    float compression_impact;
    bool compensate;
    float3 paper_black{0.0f, 0.0f, 0.0f}, paper_scale{1.0f, 1.0f, 1.0f};
    float contrast;

    explicit FilmProfile(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          impact(a.value(Args::profile_impact)),
          exposure_gain(std::exp2(a.value(Args::iso_index))),
          compress(a.value(Args::compression_enabled)),
          compression_impact(a.value(Args::compression_impact)),
          compensate(a.value(Args::compensate_paper)) {
        for (TextureArgument t : {Args::first_lut, Args::second_lut, Args::third_lut})
            if (a.has_texture(t)) luts[lut_count++] = a.texture(t);
        const float iso = a.value(Args::iso_index);
        const float push = iso > 0.0f ? 1.0f : iso < 0.0f ? -1.0f : 0.0f;
        contrast = 1.0f + kDevelopmentContrast * push * (1.0f - a.value(Args::iso_weight));
        if (compensate) {
            // Once per dispatch: what the stock makes of no exposure and of full exposure.
            paper_black = looked_up({0.0f, 0.0f, 0.0f});
            const float3 white = looked_up({1.0f, 1.0f, 1.0f});
            paper_scale = float3::map([&](int k) {
                const float span = white[k] - paper_black[k];
                return std::abs(span) > 1e-6f ? 1.0f / span : 1.0f;
            });
        }
    }
    Extent extent() const { return destination.extent(); }

    float3 looked_up(float3 c) const {
        for (uint32_t i = 0; i < lut_count; ++i) c = lut::lookup_3d(luts[i], c);
        return c;
    }

    float developed_level(float v) const {
        if (!(v > 0.0f)) return v;
        return kDevelopmentPivot * std::pow(v * (1.0f / kDevelopmentPivot), contrast);
    }

    float3 developed(const float3& input) const {
        float3 c = input * exposure_gain;
        if (compress) {
            const float top = colour::max3(c);
            if (top > kCompressionKnee) c = mix(c, c * (shoulder(top) / top), compression_impact);
        }
        c = looked_up(c);
        if (compensate) c = (c - paper_black) * paper_scale;
        if (contrast != 1.0f) c = float3::map([&](int k) { return developed_level(c[k]); });
        return mix(input, c, impact);
    }

    float3 map(const float3& c) const { return developed(c); }
};
TSLN_ROW_KERNEL(FilmProfile);

}  // namespace
