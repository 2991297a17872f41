// Conversion between a stream colour space and the working space.
//
// Towards the stream space (direction 0) a colour goes through the forward matrix, then the gamma
// curve, then the log curve, then the space's LUT; from the stream space (direction 1) through the
// same steps inverted, in the opposite order. Direction 2 leaves the colour as it is. The
// matrices are 4 × 4, column-major, and act on (r, g, b, 1). Each curve block starts with a word
// that enables it:
//   gamma: power p, input offset a, input scale s, output offset c, output scale k, unused;
//          decoding (from the stream) is  y = k · sgn(t)|t|^p + c  with  t = s · x + a.
//   curve: log scale A, linear scale B, linear offset C, log offset D, linear slope E, linear
//          intercept F, linear cut L, log cut G, two unused;
//          encoding (towards the stream) is  A · log2(B · x + C) + D  above L, else  E · x + F,
//          and decoding its inverse, split at G.
// A block whose parameters cannot be inverted (a zero scale or power) is skipped. Alpha is kept.
// The result is mixed with the source by the impact.
#include "metallib/arguments/stream_transform.h"

#include <cmath>

#include "metallib/kernel.h"
#include "metallib/lut.h"

using namespace tsln::kl;

namespace {

using Gamma = args::StreamTransformExt::Gamma;
using Curve = args::StreamTransformExt::Curve;
using Matrix = args::StreamTransformExt::Matrix;

float3 apply(const Matrix& matrix, const float3& v) {
    const float* m = matrix.m;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
}

constexpr int kToStream = 0, kFromStream = 1;

float signed_power(float v, float p) {
    return std::copysign(std::pow(std::abs(v), p), v);
}

bool usable(const Gamma& g) {
    return g.enabled && g.power != 0.0f && g.in_scale != 0.0f && g.out_scale != 0.0f;
}
float gamma_decode(const Gamma& g, float x) {
    return g.out_scale * signed_power(g.in_scale * x + g.in_offset, g.power) + g.out_offset;
}
float gamma_encode(const Gamma& g, float y) {
    return (signed_power((y - g.out_offset) / g.out_scale, 1.0f / g.power) - g.in_offset) / g.in_scale;
}

bool usable(const Curve& c) {
    return c.enabled && c.log_scale != 0.0f && c.lin_scale != 0.0f && c.slope != 0.0f;
}
float curve_encode(const Curve& c, float x) {
    return x > c.lin_cut ? c.log_scale * std::log2(c.lin_scale * x + c.lin_offset) + c.log_offset
                         : c.slope * x + c.intercept;
}
float curve_decode(const Curve& c, float y) {
    return y > c.log_cut ? (std::exp2((y - c.log_offset) / c.log_scale) - c.lin_offset) / c.lin_scale
                         : (y - c.intercept) / c.slope;
}

template <class F>
float3 each(const float3& v, F&& f) {
    return {f(v.x), f(v.y), f(v.z)};
}

struct StreamTransformExt {
    using Args = args::StreamTransformExt;

    Texture source, destination, lut;
    Gamma gamma;
    Curve curve;
    Matrix forward, inverse;
    int direction;
    bool use_lut, use_function, use_gamma, use_curve;
    float impact;

    explicit StreamTransformExt(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          lut(a.texture_or_empty(Args::lut)),
          gamma(a.value(Args::gamma)),
          curve(a.value(Args::curve)),
          forward(a.value(Args::forward_matrix)),
          inverse(a.value(Args::inverse_matrix)),
          direction(a.value(Args::direction)),
          // A one-entry table (a space without LUT) has nothing to interpolate.
          use_lut(a.value(Args::lut_in_use) && lut.get_width() >= 2 && lut.get_height() >= 2 &&
                  lut.get_depth() >= 2),
          use_function(a.value(Args::function_in_use)),
          use_gamma(usable(gamma)),
          use_curve(usable(curve)),
          impact(a.value(Args::impact)) {}

    Extent extent() const { return destination.extent(); }

    float3 to_stream(float3 v) const {
        if (use_function) {
            v = apply(forward, v);
            if (use_gamma) v = each(v, [&](float x) { return gamma_encode(gamma, x); });
            if (use_curve) v = each(v, [&](float x) { return curve_encode(curve, x); });
        }
        if (use_lut) v = lut::lookup_3d(lut, v);
        return v;
    }
    float3 from_stream(float3 v) const {
        if (use_lut) v = lut::lookup_3d(lut, v);
        if (use_function) {
            if (use_curve) v = each(v, [&](float x) { return curve_decode(curve, x); });
            if (use_gamma) v = each(v, [&](float x) { return gamma_decode(gamma, x); });
            v = apply(inverse, v);
        }
        return v;
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const float4 in = source.read_for(extent(), x, y, z);
        const float3 c = in.xyz();
        float3 v = c;
        if (direction == kToStream)
            v = to_stream(c);
        else if (direction == kFromStream)
            v = from_stream(c);
        const float3 out = mix(c, v, impact);
        destination.write({out.x, out.y, out.z, in.w}, x, y, z);
    }
};
TSLN_KERNEL(StreamTransformExt);

}  // namespace
