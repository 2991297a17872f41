#pragma once

// CIELAB colours as the picture's code values. A chart's reference colours are CIELAB under D50 (the
// measuring standard); the picture is Rec.709 (D65) encoded as the default input colour space is,
// a pure 2.2 power mirrored below zero. The way there:
//   L*a*b* (D50) -> XYZ (D50) -> Bradford adaptation -> XYZ (D65) -> linear Rec.709 -> 2.2 power.
// The two matrices are folded into one at compile time, from the primaries and white points; it
// takes the D50 white to exactly (1, 1, 1), so every neutral patch comes out with R = G = B.

#include <cmath>

#include "metallib/vector.h"

namespace tsln::kl::cielab {

namespace detail {

struct Matrix {
    double m[3][3];
};
struct Vector {
    double v[3];
};

constexpr Vector multiply(const Matrix& a, const Vector& x) {
    Vector r{};
    for (int i = 0; i < 3; ++i) r.v[i] = a.m[i][0] * x.v[0] + a.m[i][1] * x.v[1] + a.m[i][2] * x.v[2];
    return r;
}
constexpr Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}
constexpr Matrix inverse(const Matrix& a) {
    const auto& m = a.m;
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    return {{{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
              (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
             {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
              (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
             {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
              (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}}};
}
constexpr Matrix diagonal(const Vector& d) {
    return {{{d.v[0], 0, 0}, {0, d.v[1], 0}, {0, 0, d.v[2]}}};
}

// White points as XYZ with Y = 1.
inline constexpr Vector kD50{{0.96422, 1.0, 0.82521}};
inline constexpr Vector kD65{{0.95047, 1.0, 1.08883}};

// The Bradford cone response.
inline constexpr Matrix kBradford{
    {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

constexpr Matrix bradford(const Vector& from, const Vector& to) {
    const Vector a = multiply(kBradford, from), b = multiply(kBradford, to);
    const Matrix scale = diagonal({{b.v[0] / a.v[0], b.v[1] / a.v[1], b.v[2] / a.v[2]}});
    return multiply(inverse(kBradford), multiply(scale, kBradford));
}

// Rec.709 primaries (x, y) with the given white as XYZ.
constexpr Matrix rec709_to_xyz(const Vector& white) {
    constexpr double x[3] = {0.64, 0.30, 0.15}, y[3] = {0.33, 0.60, 0.06};
    Matrix p{};
    for (int c = 0; c < 3; ++c) {
        p.m[0][c] = x[c] / y[c];
        p.m[1][c] = 1.0;
        p.m[2][c] = (1.0 - x[c] - y[c]) / y[c];
    }
    const Vector s = multiply(inverse(p), white);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.m[r][c] *= s.v[c];
    return p;
}

inline constexpr Matrix kD50ToRec709 = multiply(inverse(rec709_to_xyz(kD65)), bradford(kD50, kD65));

}  // namespace detail

// The XYZ (D50) of a CIELAB colour, Y = 1 at L* = 100.
inline float3 to_xyz(const float3& lab) {
    constexpr float delta = 6.0f / 29.0f;
    auto finv = [](float t) { return t > delta ? t * t * t : 3.0f * delta * delta * (t - 4.0f / 29.0f); };
    const float fy = (lab.x + 16.0f) / 116.0f;
    const float fx = fy + lab.y / 500.0f;
    const float fz = fy - lab.z / 200.0f;
    return {float(detail::kD50.v[0]) * finv(fx), finv(fy), float(detail::kD50.v[2]) * finv(fz)};
}

// Linear Rec.709 (D65) of a CIELAB (D50) colour; out-of-gamut colours keep their negative parts.
inline float3 to_linear_rec709(const float3& lab) {
    constexpr auto& m = detail::kD50ToRec709.m;
    const float3 xyz = to_xyz(lab);
    return {float(m[0][0]) * xyz.x + float(m[0][1]) * xyz.y + float(m[0][2]) * xyz.z,
            float(m[1][0]) * xyz.x + float(m[1][1]) * xyz.y + float(m[1][2]) * xyz.z,
            float(m[2][0]) * xyz.x + float(m[2][1]) * xyz.y + float(m[2][2]) * xyz.z};
}

// The default input colour space's encoding: a 2.2 power, mirrored below zero.
inline float encode_g22(float linear) {
    return std::copysign(std::pow(std::abs(linear), 1.0f / 2.2f), linear);
}

inline float3 to_picture(const float3& lab) {
    const float3 rgb = to_linear_rec709(lab);
    return {encode_g22(rgb.x), encode_g22(rgb.y), encode_g22(rgb.z)};
}

}  // namespace tsln::kl::cielab
