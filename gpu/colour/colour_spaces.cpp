/*
 * Computes the exact conversions between the working space and the stream spaces. A conversion
 * undoes the source curve, changes primaries with a 3 x 3 matrix in linear light where the
 * primaries differ, then applies the destination curve. encoding_of picks the pair of curve
 * functions and the pair of matrices for a space. The matrices are derived from chromaticities on
 * first use and only read after that.
 */
#include "gpu/colour/colour_spaces.h"

#include <cmath>

namespace tamsolen::ocio {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

struct Chromaticity {
    double x, y;
};
struct Primaries {
    Chromaticity red, green, blue, white;
};

// ITU-R BT.709.
constexpr Primaries kRec709{{0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}, {0.3127, 0.3290}};
// DaVinci Wide Gamut.
constexpr Primaries kDaVinciWideGamut{
    {0.8000, 0.3130}, {0.1682, 0.9877}, {0.0790, -0.1155}, {0.3127, 0.3290}};
// ACES AP1 with the ACES white.
constexpr Primaries kAcesAP1{{0.713, 0.293}, {0.165, 0.830}, {0.128, 0.044}, {0.32168, 0.33767}};
// Bradford cone response.
constexpr Matrix kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

// Treats the colour as a column vector, which is why rgb_to_xyz puts the primaries in columns.
Colour multiply(const Matrix& m, const Colour& c) {
    Colour out{};
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2];
    return out;
}

// The right-hand matrix acts first: multiplying a colour by the product equals applying b, then a.
// Chains below therefore read from right to left.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return out;
}

// Cofactors divided by the determinant, which must not be zero. Matrices built from primaries meet
// this as long as the three chromaticities do not lie on one line.
Matrix inverse(const Matrix& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix out{};
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return out;
}

// XYZ scaled to Y = 1. y may be negative, as for the DaVinci Wide Gamut blue (-0.1155), but must
// not be zero.
Colour xyz_of(Chromaticity c) {
    return {c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y};
}

// Linear RGB to CIE XYZ for a set of primaries (white at Y = 1).
Matrix rgb_to_xyz(const Primaries& p) {
    const Colour r = xyz_of(p.red), g = xyz_of(p.green), b = xyz_of(p.blue);
    const Matrix columns{{{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}}};
    // Chromaticities fix only the direction of each primary. This solves for the three scales that
    // make RGB (1, 1, 1) land exactly on the white.
    const Colour s = multiply(inverse(columns), xyz_of(p.white));
    Matrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = columns[i][j] * s[j];
    return out;
}

// Bradford adaptation of XYZ from one white to another.
Matrix adaptation(Chromaticity from, Chromaticity to) {
    const Colour a = multiply(kBradford, xyz_of(from)), b = multiply(kBradford, xyz_of(to));
    // Works on cone responses, so the line below goes into cone space, scales each channel by the
    // ratio of the whites, and comes back. Equal whites would give the identity.
    const Matrix scale{{{b[0] / a[0], 0, 0}, {0, b[1] / a[1], 0}, {0, 0, b[2] / a[2]}}};
    return multiply(inverse(kBradford), multiply(scale, kBradford));
}

// Linear working RGB to the linear RGB of `target`.
Matrix working_to(const Primaries& target) {
    Matrix xyz = rgb_to_xyz(kRec709);
    // Exact comparison is enough because equal whites are written with the same literals. Of the
    // targets used here, only AP1 differs and is adapted.
    if (target.white.x != kRec709.white.x || target.white.y != kRec709.white.y)
        xyz = multiply(adaptation(kRec709.white, target.white), xyz);
    return multiply(inverse(rgb_to_xyz(target)), xyz);
}

struct Gamut {
    Matrix to_stream, from_stream;
};
// The way back is the inverse of the way out, not a second derivation, so a round trip returns the
// colour up to rounding.
Gamut gamut_of(const Primaries& target) {
    const Matrix m = working_to(target);
    return {m, inverse(m)};
}

// pow of a negative base with a fractional exponent is NaN, so the power is taken of the magnitude
// and the sign put back: -0.5 with exponent 2.2 gives about -0.218.
double mirrored_power(double v, double exponent) {
    return std::copysign(std::pow(std::abs(v), exponent), v);
}

// The working encoding.
constexpr double kWorkingGamma = 2.2;
double working_decode(double v) {
    return mirrored_power(v, kWorkingGamma);
}
double working_encode(double v) {
    return mirrored_power(v, 1.0 / kWorkingGamma);
}

// Cineon printing density: code value 685 is reference white, 95 black, 0.002 density per code
// value, a negative gamma of 0.6; code values normalised by 1023.
namespace cineon {
// kGamma / kDensityPerCode is 300, so a factor of ten in linear light spans 300 code values.
constexpr double kWhite = 685.0, kBlack = 95.0, kDensityPerCode = 0.002, kGamma = 0.6, kCodes = 1023.0;
// The linear value of code 95.
double black_linear() {
    // (95 - 685) * 0.002 / 0.6 is about -1.967, and ten to that power is about 0.0108.
    static const double value = std::pow(10.0, (kBlack - kWhite) * kDensityPerCode / kGamma);
    return value;
}
// Below the linear value that maps to code 0 the logarithm has no answer; clamp to it.
double encode(double lin) {
    const double black = black_linear();
    // The offset puts linear 0 at code 95 (0.093) and linear 1 at code 685 (0.670). The floor of
    // 1e-10 keeps log10 finite and limits the result to about -2.26.
    const double v = std::max(lin * (1.0 - black) + black, 1e-10);
    return (kWhite + std::log10(v) * kGamma / kDensityPerCode) / kCodes;
}
// Inverts encode above its floor. Codes under 95 decode to negative values: 0 gives about -0.0057.
double decode(double code) {
    const double black = black_linear();
    return (std::pow(10.0, (code * kCodes - kWhite) * kDensityPerCode / kGamma) - black) / (1.0 - black);
}
}  // namespace cineon

// DaVinci Intermediate.
namespace intermediate {
constexpr double kA = 0.0075, kB = 7.0, kC = 0.07329248, kM = 10.44426855;
// The same point on both axes: kLinCut * kM equals kLogCut to the digits given. Changing one alone
// would make encode and decode switch branches at different places.
constexpr double kLinCut = 0.00262409, kLogCut = 0.02740668;
double encode(double lin) {
    // The linear part also takes zero and negative input, which the logarithm could not. Linear 1
    // encodes to about 0.514.
    return lin <= kLinCut ? lin * kM : (std::log2(lin + kA) + kB) * kC;
}
double decode(double v) {
    return v <= kLogCut ? v / kM : std::exp2(v / kC - kB) - kA;
}
}  // namespace intermediate

// The BT.709 camera curve, mirrored below zero.
namespace bt709 {
constexpr double kAlpha = 1.099, kBeta = 0.018, kExponent = 0.45, kSlope = 4.5;
double encode(double lin) {
    const double a = std::abs(lin);
    return std::copysign(a < kBeta ? kSlope * a : kAlpha * std::pow(a, kExponent) - (kAlpha - 1.0), lin);
}
double decode(double v) {
    const double a = std::abs(v);
    // The threshold is the encoded break point, 4.5 * 0.018 = 0.081, so decode chooses the segment
    // that encode used.
    return std::copysign(
        a < kSlope * kBeta ? a / kSlope : std::pow((a + kAlpha - 1.0) / kAlpha, 1.0 / kExponent), v);
}
}  // namespace bt709

// ACEScct.
namespace acescct {
// The break is 2 to the power -7: (-7 + 9.72) / 17.52 = 0.15525, which is kLogCut.
constexpr double kLinCut = 0.0078125, kSlope = 10.5402377416545, kOffset = 0.0729055341958355;
constexpr double kLogCut = 0.155251141552511, kLogScale = 17.52, kLogOffset = 9.72, kHalfMax = 65504.0;
double encode(double lin) {
    return lin <= kLinCut ? kSlope * lin + kOffset : (std::log2(lin) + kLogOffset) / kLogScale;
}
double decode(double v) {
    if (v <= kLogCut) return (v - kOffset) / kSlope;
    // The exponential grows fast, so the result is capped at kHalfMax; inputs above about 1.468
    // all decode to 65504.
    return std::min(std::exp2(v * kLogScale - kLogOffset), kHalfMax);
}
}  // namespace acescct

struct Encoding {
    double (*encode)(double);
    double (*decode)(double);
    const Gamut* gamut;  // null: the working primaries
};

// Function-local statics are built on the first call, once even with several threads, and not
// while the library loads. The encodings keep pointers to the two gamuts, which live as long as
// they do.
const Encoding& encoding_of(Space space) {
    static const Gamut dwg = gamut_of(kDaVinciWideGamut);
    static const Gamut ap1 = gamut_of(kAcesAP1);
    static const Encoding cineon_log{cineon::encode, cineon::decode, nullptr};
    static const Encoding dwg_intermediate{intermediate::encode, intermediate::decode, &dwg};
    static const Encoding dwg_rec709{bt709::encode, bt709::decode, &dwg};
    static const Encoding aces_cct{acescct::encode, acescct::decode, &ap1};
    // Without a default label, compilers can warn about an enumerator that is not handled; such a
    // value would get the ACEScct encoding.
    switch (space) {
        case Space::cineon_log:
            return cineon_log;
        case Space::dvr_wg_intermediate:
            return dwg_intermediate;
        case Space::dvr_wg_rec709:
            return dwg_rec709;
        case Space::aces_cct_ap1:
            break;
    }
    return aces_cct;
}

}  // namespace

// The matrix is valid only on linear values, so it has to sit between the two curves. Working
// white (1, 1, 1) stays (1, 1, 1) through the matrix, up to rounding, and becomes about 0.670 per
// channel in Cineon and 0.555 in ACEScct.
Colour to_stream(Space space, const Colour& working) {
    const Encoding& e = encoding_of(space);
    Colour lin{working_decode(working[0]), working_decode(working[1]), working_decode(working[2])};
    if (e.gamut) lin = multiply(e.gamut->to_stream, lin);
    return {e.encode(lin[0]), e.encode(lin[1]), e.encode(lin[2])};
}

// The steps of to_stream in reverse order, with the inverse matrix.
Colour from_stream(Space space, const Colour& stream) {
    const Encoding& e = encoding_of(space);
    Colour lin{e.decode(stream[0]), e.decode(stream[1]), e.decode(stream[2])};
    if (e.gamut) lin = multiply(e.gamut->from_stream, lin);
    return {working_encode(lin[0]), working_encode(lin[1]), working_encode(lin[2])};
}

}  // namespace tamsolen::ocio
