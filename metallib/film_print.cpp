// The film print: a 3D LUT baked from the print settings ("kernel_film_print_lut") and applied to
// every pixel ("kernel_film_print").
//
// The picture comes in the working space: linear light under a pure 2.2 power, mirrored below zero.
// The LUT's lattice lies in the fourth-root shaper of colour.h over those encoded values, with
// mid-grey on a lattice point. The bake undoes the 2.2 power, prints in linear light and encodes
// again. Every setting is neutral at 0 (and the range limiter off), and then the baked LUT is the
// identity lattice itself; each setting moves the print away from it continuously, so a strength
// above 0 with settings close to neutral (film breath at the start of its curve) gives back the
// picture.
//
// The print, in order:
// - Exposure and tonal contrast, per channel, as one curve in log exposure about mid-grey (18 %
//   linear). Exposure is printer light in stops: it moves mid-grey and everything below it by
//   that many stops (+1 doubles the light: encoded mid-grey 0.46 -> 0.63). Contrast is the curve's
//   slope s = 2^(2 x contrast) at mid-grey, which stays put. On each side of mid-grey the curve is
//   a bend y = a t / (1 + (a - 1) t) over that side's range t (t = 1 at paper white or at print
//   black), or the straight line of slope s where a would be 1 or less:
//   - the shoulder holds paper white wherever the straight line would pass it (contrast up, or a
//     lighter print): a = s x range / room, the room running from the exposed mid-grey up to
//     paper white (at least a stop: a print exposed further up takes paper white along). A darker
//     print brings paper white down with the rest, and the shoulder bends by the contrast alone;
//   - the toe holds print black, moved by the exposure, and bends by the contrast alone (a = s).
//   So both bends grow with the contrast, the shoulder with a lighter print too, and both vanish
//   at neutral. The slope is s at mid-grey and falls towards paper white; levels above paper
//   white keep their order and, under a shoulder, roll off below their own level. Below neutral
//   contrast the toe is the straight line: a flatter print, lighter blacks and greyer whites.
//   Every setting gives a monotonic curve.
// - Colour density: denser dyes raise each channel's density against the least dense one (its
//   ratio to the brightest channel to the power 1 + density) and darken the colour with its
//   saturation; thinner dyes mix the colour towards its grey and lighten it with its saturation,
//   never above its brightest channel. Neutrals do not move, and no channel falls below zero.
// - The analogue range limiter: the print's own range. Levels above 0.6 roll off towards paper
//   white, and nothing falls below print black. The apply is told whether the limiter is on, so
//   that levels above the LUT's domain stay at paper white too.
//
// The state's print density is the print's maximum density: print black lies 10^-density below
// paper white (1e-4, about 13.3 stops, at 4.0; read within 1 to 8). The contrast's toe holds it and
// the limiter's floor lies there. The print exposure model numbers the print's response to exposure;
// 200 is the print described here, whose slope at mid-grey reaches 2.00 at the top of the contrast
// slider (+50) and 0.50 at its foot. It is the only model: every number prints as 200 does.
#include <array>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "metallib/arguments/film_print.h"
#include "metallib/colour.h"
#include "metallib/half.h"
#include "metallib/processor.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

constexpr float kWorkingGamma = 2.2f;
constexpr float kMidGrey = 0.18f;
constexpr float kPaperWhite = 1.0f;
constexpr float kShoulderStart = 0.6f;     // of the range limiter
constexpr float kShoulderRoom = 1.0f;      // stops
constexpr float kDensityDarkening = 0.5f;  // stops at full density and full saturation
// The settings are read within bounds that keep the maths finite.
constexpr float kMaxExposure = 64.0f;  // stops
constexpr float kMaxContrast = 16.0f;  // normalised: slopes from 2^-32 to 2^32
constexpr float kMaxColourDensity = 4.0f;
constexpr float kMinPrintDensity = 1.0f, kMaxPrintDensity = 8.0f, kNewPrintDensity = 4.0f;

float finite_within(float v, float low, float high, float otherwise) {
    return std::isfinite(v) ? std::clamp(v, low, high) : otherwise;
}

float working_decode(float v) {
    return v > 0.0f ? std::pow(v, kWorkingGamma) : 0.0f;
}
float working_encode(float v) {
    return v > 0.0f ? std::pow(v, 1.0f / kWorkingGamma) : 0.0f;
}

struct Print {
    float exposure = 0.0f;  // printer light, stops
    float slope = 1.0f;     // of the curve at mid-grey, in log exposure
    float color_density = 0.0f;
    bool range_limiter = false;
    float black = 1e-4f;  // print black, linear
    // Each side of mid-grey, in stops: its range up to paper white or down to print black, and the
    // bend of its half of the S (1: a straight line). The shoulder keeps at least kShoulderRoom
    // stops above the exposed mid-grey.
    float shoulder_stops = std::log2(kPaperWhite / kMidGrey);
    float toe_stops = 0.0f;
    float shoulder_height = 0.0f, shoulder_bend = 1.0f;

    Print(float exposure_stops, float contrast, float density, float print_density, bool limiter)
        : exposure(finite_within(exposure_stops, -kMaxExposure, kMaxExposure, 0.0f)),
          slope(std::exp2(2.0f * finite_within(contrast, -kMaxContrast, kMaxContrast, 0.0f))),
          color_density(finite_within(density, -1.0f, kMaxColourDensity, 0.0f)),
          range_limiter(limiter),
          black(std::pow(
              10.0f, -finite_within(print_density, kMinPrintDensity, kMaxPrintDensity, kNewPrintDensity))),
          toe_stops(std::log2(kMidGrey / black)) {
        // Printed darker, paper white comes down with the rest; printed lighter, it stays where it
        // is while there is room for the shoulder below it.
        const float white =
            exposure <= 0.0f ? shoulder_stops + exposure : std::max(shoulder_stops, exposure + kShoulderRoom);
        shoulder_height = white - exposure;
        shoulder_bend = slope * shoulder_stops / shoulder_height;
    }

    bool neutral() const {
        return exposure == 0.0f && slope == 1.0f && color_density == 0.0f && !range_limiter;
    }
    bool tone_neutral() const { return exposure == 0.0f && slope == 1.0f; }

    // Half of the S, t over the side's range: a t / (1 + (a − 1) t), written so that an infinite t
    // gives its limit a / (a − 1).
    static float bend(float a, float t) { return t > 0.0f ? a / (1.0f / t + (a - 1.0f)) : 0.0f; }

    // Exposure and contrast of one channel's linear light.
    float tone(float linear) const {
        if (tone_neutral()) return linear;
        const float stops = linear > 0.0f ? std::log2(linear / kMidGrey) : -INFINITY;
        float y;
        if (stops >= 0.0f)
            y = shoulder_bend > 1.0f
                    ? exposure + shoulder_height * bend(shoulder_bend, stops / shoulder_stops)
                    : exposure + slope * stops;
        else
            y = slope > 1.0f ? exposure - toe_stops * bend(slope, -stops / toe_stops)
                             : exposure + slope * stops;
        return kMidGrey * std::exp2(y);
    }

    float3 dyes(float3 c) const {
        if (color_density == 0.0f) return c;
        const float top = colour::max3(c);
        if (!(top > 0.0f)) return c;
        if (color_density > 0.0f) {
            const float power = 1.0f + color_density;
            c = {top * std::pow(c.x / top, power), top * std::pow(c.y / top, power),
                 top * std::pow(c.z / top, power)};
            const float saturation = std::clamp((top - colour::min3(c)) / top, 0.0f, 1.0f);
            return c * std::exp2(-kDensityDarkening * color_density * saturation);
        }
        const float l = colour::luminance(c);
        c = float3{l, l, l} + (c - float3{l, l, l}) * (1.0f + color_density);
        const float paler_top = colour::max3(c);
        if (!(paler_top > 0.0f)) return c;
        const float saturation = std::clamp((paler_top - colour::min3(c)) / paler_top, 0.0f, 1.0f);
        return c * std::min(std::exp2(-kDensityDarkening * color_density * saturation), top / paler_top);
    }

    float limit(float v) const {
        if (v > kShoulderStart) {
            const float room = kPaperWhite - kShoulderStart;
            v = kShoulderStart + room * (1.0f - std::exp(-(v - kShoulderStart) / room));
        }
        return std::max(v, black);
    }

    // The lattice value of a printed level; with the limiter never past paper white, rounding
    // included.
    float finish(float v) const {
        if (!range_limiter) return colour::shaper_encode(working_encode(v));
        return std::min(colour::shaper_encode(working_encode(limit(v))), white);
    }
    // The largest lattice value that stands for no more than paper white.
    float white = paper_white_on_the_lattice();
    static float paper_white_on_the_lattice() {
        float u = colour::shaper_encode(kPaperWhite);
        while (colour::shaper_decode(u) > kPaperWhite) u = std::nextafter(u, 0.0f);
        return u;
    }
};

struct FilmPrintLut {
    using Args = args::FilmPrintLut;
    static constexpr uint32_t kMaxTable = 257;
    Texture identity, lut;
    Print print;
    // Along one axis of a lattice of up to kMaxTable points: each point's linear light after the
    // tone, and, when no colour density mixes the channels, its finished lattice value.
    uint32_t points = 0;
    std::array<float, kMaxTable> toned{}, finished{};

    explicit FilmPrintLut(const Arguments& a)
        : identity(a.texture(Args::identity)),
          lut(a.texture(Args::print_lut)),
          print(a.value(Args::exposure), a.value(Args::tonal_contrast), a.value(Args::color_density),
                a.value(Args::print_density), a.value(Args::film_emulation)) {
        (void)a.value(Args::print_model);
        const uint32_t n = identity.get_width();
        if (print.neutral() || n < 2 || n > kMaxTable) return;
        points = n;
        for (uint32_t i = 0; i < n; ++i) {
            toned[i] = channel_tone(float(i) / float(n - 1));
            finished[i] = print.finish(toned[i]);
        }
    }
    Extent extent() const { return lut.extent(); }

    float channel_tone(float u) const { return print.tone(working_decode(colour::shaper_decode(u))); }

    // The lattice point of an identity entry, or −1 when the entry lies between points.
    int point_of(float u) const {
        if (!points || !(u >= 0.0f && u <= 1.0f)) return -1;
        const float p = u * float(points - 1);
        const float i = std::nearbyint(p);
        return std::abs(p - i) <= 1e-4f ? int(i) : -1;
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const float4 entry = identity.read(x, y, z);
        if (print.neutral()) return lut.write(entry, x, y, z);
        const int i[3] = {point_of(entry.x), point_of(entry.y), point_of(entry.z)};
        const float u[3] = {entry.x, entry.y, entry.z};
        float3 c;
        float* channel[3] = {&c.x, &c.y, &c.z};
        for (int k = 0; k < 3; ++k) *channel[k] = i[k] >= 0 ? toned[size_t(i[k])] : channel_tone(u[k]);
        if (print.color_density == 0.0f) {
            float out[3];
            for (int k = 0; k < 3; ++k)
                out[k] = i[k] >= 0 ? finished[size_t(i[k])] : print.finish(*channel[k]);
            return lut.write({out[0], out[1], out[2], entry.w}, x, y, z);
        }
        c = print.dyes(c);
        lut.write({print.finish(c.x), print.finish(c.y), print.finish(c.z), entry.w}, x, y, z);
    }
};
TSLN_KERNEL(FilmPrintLut);

#if defined(__x86_64__)
__attribute__((target("f16c,sse4.1"))) inline float3 half3_f16c(const std::byte* p) {
    int64_t bits;
    std::memcpy(&bits, p, sizeof bits);
    alignas(16) float out[4];
    _mm_store_ps(out, _mm_cvtph_ps(_mm_cvtsi64_si128(bits)));
    return {out[0], out[1], out[2]};
}
#endif
// The printing rows take SSE4.1 as well, for floor in one instruction.
inline bool has_f16c() {
    return processor::has_f16c() && processor::has_sse41();
}

// The print LUT's entries, read straight from its texels: the LUT is sampled four times per pixel,
// so the general texel read is too slow here. An entry is found by its byte offset from the first.
class LutEntries {
  public:
    explicit LutEntries(const Texture& t)
        : format_(t.format()), size_(t.get_width()), base_(t.get_width() ? t.texel(0) : nullptr) {
        if (!base_) return;
        row_ = t.get_height() > 1 ? size_t(t.texel(0, 1) - base_) : 0;
        image_ = t.get_depth() > 1 ? size_t(t.texel(0, 0, 1) - base_) : 0;
        texel_ = t.get_width() > 1 ? size_t(t.texel(1) - base_) : 0;
    }
    uint32_t size() const { return size_; }
    Format format() const { return format_; }
    const std::byte* data() const { return base_; }
    size_t texel_step() const { return texel_; }
    size_t row_step() const { return row_; }
    size_t image_step() const { return image_; }
    size_t offset(uint32_t r, uint32_t g, uint32_t b) const { return b * image_ + g * row_ + r * texel_; }
    // Hardware conversion when the processor has it, else the portable one.
    template <bool Hardware>
    float3 at(size_t offset) const {
        const std::byte* p = base_ + offset;
        if (format_ == Format::RGBA32Float) {
            float3 v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        if (format_ != Format::RGBA16Float) return load_float4(format_, p).xyz();
#if defined(__x86_64__)
        if constexpr (Hardware) return half3_f16c(p);
#endif
        uint16_t h[3];
        std::memcpy(h, p, sizeof h);
        return {half_to_float(h[0]), half_to_float(h[1]), half_to_float(h[2])};
    }

  private:
    Format format_;
    uint32_t size_;
    const std::byte* base_;
    size_t row_ = 0, image_ = 0, texel_ = 0;
};

// All bits set when the condition holds, else none.
inline size_t mask_of(unsigned condition) {
    return size_t(0) - size_t(condition);
}

// Tetrahedral interpolation: four entries per look-up, and exact on the identity lattice. The
// tetrahedron walks from c000 to c111 along the axes in falling order of their fractions, and the
// entry is c000 + (c1 − c000) f1 + (c2 − c1) f2 + (c111 − c2) f3, summed in that order. It is
// chosen with masks rather than branches (on a noisy picture every texel takes another one, and
// the branches would miss half the time); ties go to the same tetrahedron as ever.
struct Tetrahedron {
    size_t first, second, last;  // byte offsets of c1, c2 and c111 from c000
    float f1, f2, f3;            // the fractions in falling order
};
inline Tetrahedron tetrahedron(const LutEntries& t, float fr, float fg, float fb) {
    // The six, by the order of the fractions:
    //   r g b: 100 then 110    r b g: 100 then 101    b r g: 001 then 101
    //   b g r: 001 then 011    g b r: 010 then 011    g r b: 010 then 110
    const unsigned rg = fr >= fg, gb = fg >= fb, rb = fr >= fb, bg = fb >= fg, br = fb >= fr;
    const unsigned rgb = rg & gb, rbg_or_brg = rg & (gb ^ 1u), brg = rbg_or_brg & (rb ^ 1u);
    const unsigned not_rg = rg ^ 1u, bgr_or_gbr = not_rg & (bg | br), grb = not_rg & ((bg | br) ^ 1u);
    const unsigned first_r = rgb | (rbg_or_brg & rb), first_b = brg | (not_rg & bg);
    const unsigned first_g = not_rg & (bg ^ 1u);
    const size_t sr = t.texel_step(), sg = t.row_step(), sb = t.image_step();
    Tetrahedron h;
    h.first = (mask_of(first_r) & sr) | (mask_of(first_g) & sg) | (mask_of(first_b) & sb);
    h.last = sr + sg + sb;
    // The second corner lies one step along every axis but the last one's.
    h.second = h.last - ((mask_of(rgb | grb) & sb) | (mask_of(rbg_or_brg) & sg) | (mask_of(bgr_or_gbr) & sr));
    // Equal fractions are equal whichever axis they belong to.
    h.f1 = std::max(std::max(fr, fg), fb);
    h.f2 = std::max(std::min(fr, fg), std::min(std::max(fr, fg), fb));
    h.f3 = std::min(std::min(fr, fg), fb);
    return h;
}

template <bool Hardware>
float3 lookup_tetrahedral(const LutEntries& t, const float3& c) {
    const float last = float(t.size() - 1);
    // Not finite or outside [0, 1]: the nearest edge, so the index is always a lattice point.
    auto split = [&](float v, uint32_t& i0, float& f) {
        const float p = v > 0.0f ? std::min(v, 1.0f) * last : 0.0f;
        const float b = std::min(std::floor(p), last - 1.0f);
        i0 = uint32_t(b);
        f = p - b;
    };
    uint32_t r, g, b;
    float fr, fg, fb;
    split(c.x, r, fr);
    split(c.y, g, fg);
    split(c.z, b, fb);
    const Tetrahedron h = tetrahedron(t, fr, fg, fb);
    const size_t o = t.offset(r, g, b);
    const float3 c000 = t.template at<Hardware>(o), c1 = t.template at<Hardware>(o + h.first),
                 c2 = t.template at<Hardware>(o + h.second), c111 = t.template at<Hardware>(o + h.last);
    return c000 + (c1 - c000) * h.f1 + (c2 - c1) * h.f2 + (c111 - c2) * h.f3;
}

// The LUT's domain: working-space values through the shaper onto the lattice, looked up, and back.
template <bool Hardware>
float3 lookup_shaped(const LutEntries& t, const float3& c) {
    auto inside = [](float v) { return v > 0.0f ? std::min(v, colour::kShaperTop) : 0.0f; };
    const float3 u{colour::shaper_encode(inside(c.x)), colour::shaper_encode(inside(c.y)),
                   colour::shaper_encode(inside(c.z))};
    const float3 v = lookup_tetrahedral<Hardware>(t, u);
    return {colour::shaper_decode(std::max(v.x, 0.0f)), colour::shaper_decode(std::max(v.y, 0.0f)),
            colour::shaper_decode(std::max(v.z, 0.0f))};
}

#if defined(__x86_64__)
// The same in the lanes of one register: the same operations in the same order, so the same bits
// (std::min(v, k) is _mm_min_ps(k, v), std::max(v, 0) is _mm_max_ps(0, v), NaN included).
__attribute__((target("f16c,sse4.1"))) inline __m128 lut_entry_sse(Format f, const std::byte* p) {
    if (f == Format::RGBA32Float) return _mm_loadu_ps(reinterpret_cast<const float*>(p));
    if (f == Format::RGBA16Float) return _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    const float4 v = load_float4(f, p);
    return _mm_setr_ps(v.x, v.y, v.z, 0.0f);
}
__attribute__((target("f16c,sse4.1"))) inline float3 lookup_shaped_sse(const LutEntries& t, const float3& c) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 in = _mm_setr_ps(c.x, c.y, c.z, 0.0f);
    const __m128 inside = _mm_and_ps(_mm_cmpgt_ps(in, zero), _mm_min_ps(_mm_set1_ps(colour::kShaperTop), in));
    const __m128 u = _mm_sqrt_ps(
        _mm_sqrt_ps(_mm_mul_ps(_mm_max_ps(zero, inside), _mm_set1_ps(1.0f / colour::kShaperTop))));
    const float last = float(t.size() - 1);
    const __m128 p =
        _mm_and_ps(_mm_cmpgt_ps(u, zero), _mm_mul_ps(_mm_min_ps(_mm_set1_ps(1.0f), u), _mm_set1_ps(last)));
    const __m128 b = _mm_min_ps(_mm_set1_ps(last - 1.0f), _mm_floor_ps(p));
    alignas(16) float f[4];
    alignas(16) int32_t i[4];
    _mm_store_ps(f, _mm_sub_ps(p, b));
    _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_cvttps_epi32(b));
    const Tetrahedron h = tetrahedron(t, f[0], f[1], f[2]);
    const std::byte* p0 = t.data() + t.offset(uint32_t(i[0]), uint32_t(i[1]), uint32_t(i[2]));
    const Format format = t.format();
    const __m128 c000 = lut_entry_sse(format, p0), c1 = lut_entry_sse(format, p0 + h.first),
                 c2 = lut_entry_sse(format, p0 + h.second), c111 = lut_entry_sse(format, p0 + h.last);
    __m128 v = _mm_add_ps(c000, _mm_mul_ps(_mm_sub_ps(c1, c000), _mm_set1_ps(h.f1)));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(c2, c1), _mm_set1_ps(h.f2)));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(c111, c2), _mm_set1_ps(h.f3)));
    const __m128 positive = _mm_max_ps(zero, v);
    const __m128 v2 = _mm_mul_ps(positive, positive);
    alignas(16) float out[4];
    _mm_store_ps(out, _mm_mul_ps(_mm_mul_ps(v2, v2), _mm_set1_ps(colour::kShaperTop)));
    return {out[0], out[1], out[2]};
}

// The look-ups of eight texels at once, channel by channel in the lanes of a register: where each
// one lies on the lattice and the tetrahedron it takes, by the same operations in the same order as
// lookup_shaped_sse, and then each texel's entries read and mixed as there. The lattice must be
// small enough for its byte offsets to fit 31 bits.
struct Lookups8 {
    alignas(32) int32_t origin[8], first[8], second[8];
    alignas(32) float f1[8], f2[8], f3[8];
    alignas(32) float printed[8][4];
};
__attribute__((target("avx2,f16c,sse4.1"))) inline void lookup_shaped8(const LutEntries& t,
                                                                       const __m256 (&c)[4], Lookups8& l) {
    const __m256 zero = _mm256_setzero_ps();
    const float last = float(t.size() - 1);
    __m256i index[3];
    __m256 fraction[3];
    for (int k = 0; k < 3; ++k) {
        const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(c[k], zero, _CMP_GT_OQ),
                                            _mm256_min_ps(_mm256_set1_ps(colour::kShaperTop), c[k]));
        const __m256 u = _mm256_sqrt_ps(_mm256_sqrt_ps(
            _mm256_mul_ps(_mm256_max_ps(zero, inside), _mm256_set1_ps(1.0f / colour::kShaperTop))));
        const __m256 p =
            _mm256_and_ps(_mm256_cmp_ps(u, zero, _CMP_GT_OQ),
                          _mm256_mul_ps(_mm256_min_ps(_mm256_set1_ps(1.0f), u), _mm256_set1_ps(last)));
        const __m256 b = _mm256_min_ps(_mm256_set1_ps(last - 1.0f), _mm256_floor_ps(p));
        fraction[k] = _mm256_sub_ps(p, b);
        index[k] = _mm256_cvttps_epi32(b);
    }
    // The tetrahedron as tetrahedron() chooses it, with lanes of all bits set for true.
    const __m256 fr = fraction[0], fg = fraction[1], fb = fraction[2];
    const __m256i rg = _mm256_castps_si256(_mm256_cmp_ps(fr, fg, _CMP_GE_OQ));
    const __m256i gb = _mm256_castps_si256(_mm256_cmp_ps(fg, fb, _CMP_GE_OQ));
    const __m256i rb = _mm256_castps_si256(_mm256_cmp_ps(fr, fb, _CMP_GE_OQ));
    const __m256i bg = _mm256_castps_si256(_mm256_cmp_ps(fb, fg, _CMP_GE_OQ));
    const __m256i br = _mm256_castps_si256(_mm256_cmp_ps(fb, fr, _CMP_GE_OQ));
    const __m256i all = _mm256_set1_epi32(-1);
    const __m256i rgb = _mm256_and_si256(rg, gb), rbg_or_brg = _mm256_andnot_si256(gb, rg);
    const __m256i brg = _mm256_andnot_si256(rb, rbg_or_brg);
    const __m256i bg_or_br = _mm256_or_si256(bg, br);
    const __m256i bgr_or_gbr = _mm256_andnot_si256(rg, bg_or_br);
    const __m256i grb = _mm256_andnot_si256(_mm256_or_si256(rg, bg_or_br), all);
    const __m256i first_r = _mm256_or_si256(rgb, _mm256_and_si256(rbg_or_brg, rb));
    const __m256i first_b = _mm256_or_si256(brg, _mm256_andnot_si256(rg, bg));
    const __m256i first_g = _mm256_andnot_si256(_mm256_or_si256(rg, bg), all);
    const int32_t step_r = int32_t(t.texel_step()), step_g = int32_t(t.row_step()),
                  step_b = int32_t(t.image_step());
    const __m256i sr = _mm256_set1_epi32(step_r), sg = _mm256_set1_epi32(step_g),
                  sb = _mm256_set1_epi32(step_b);
    const __m256i first =
        _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(first_r, sr), _mm256_and_si256(first_g, sg)),
                        _mm256_and_si256(first_b, sb));
    const __m256i not_last = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(_mm256_or_si256(rgb, grb), sb), _mm256_and_si256(rbg_or_brg, sg)),
        _mm256_and_si256(bgr_or_gbr, sr));
    const int32_t last_step = step_r + step_g + step_b;
    _mm256_store_si256(reinterpret_cast<__m256i*>(l.first), first);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l.second),
                       _mm256_sub_epi32(_mm256_set1_epi32(last_step), not_last));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(l.origin),
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(index[2], sb), _mm256_mullo_epi32(index[1], sg)),
                         _mm256_mullo_epi32(index[0], sr)));
    const __m256 high = _mm256_max_ps(fr, fg), low = _mm256_min_ps(fr, fg);
    _mm256_store_ps(l.f1, _mm256_max_ps(high, fb));
    _mm256_store_ps(l.f2, _mm256_max_ps(low, _mm256_min_ps(high, fb)));
    _mm256_store_ps(l.f3, _mm256_min_ps(low, fb));
    // Each texel's four entries, mixed and decoded as lookup_shaped_sse does.
    const Format format = t.format();
    for (int j = 0; j < 8; ++j) {
        const std::byte* p0 = t.data() + l.origin[j];
        const __m128 c000 = lut_entry_sse(format, p0), c1 = lut_entry_sse(format, p0 + l.first[j]),
                     c2 = lut_entry_sse(format, p0 + l.second[j]),
                     c111 = lut_entry_sse(format, p0 + last_step);
        __m128 v = _mm_add_ps(c000, _mm_mul_ps(_mm_sub_ps(c1, c000), _mm_set1_ps(l.f1[j])));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(c2, c1), _mm_set1_ps(l.f2[j])));
        v = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(c111, c2), _mm_set1_ps(l.f3[j])));
        const __m128 positive = _mm_max_ps(_mm_setzero_ps(), v);
        const __m128 v2 = _mm_mul_ps(positive, positive);
        _mm_store_ps(l.printed[j], _mm_mul_ps(_mm_mul_ps(v2, v2), _mm_set1_ps(colour::kShaperTop)));
    }
}
#endif

struct FilmPrint {
    using Args = args::FilmPrint;
    static constexpr uint32_t max_total_threads_per_threadgroup = 4096;  // 256 × 16: long row segments
    static constexpr uint32_t thread_execution_width = 16;
    Texture source, destination, lut;
    LutEntries entries;
    bool hardware_half = has_f16c();
    // Eight texels at a time where the processor has AVX2 and the LUT's offsets fit 31 bits.
    bool eight_lanes = false;
    float strength;
    bool range_limiter;
    bool nothing_to_do;
    // A LUT of fewer than two entries per axis has no interpolation to offer: the print is skipped.
    explicit FilmPrint(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          lut(a.texture_or_empty(Args::print_lut)),
          entries(lut),
          strength(lut.get_width() >= 2 && lut.get_height() >= 2 && lut.get_depth() >= 2
                       ? std::clamp(a.value(Args::strength), 0.0f, 1.0f)
                       : 0.0f),
          range_limiter(a.value_or(Args::range_limiter, false)),
          nothing_to_do(!(strength > 0.0f) && colour::same_texture(source, destination)) {
        eight_lanes =
            hardware_half && processor::has_avx2() && entries.size() >= 2 &&
            size_t(entries.size()) * (entries.texel_step() + entries.row_step() + entries.image_step()) <
                (size_t(1) << 31);
    }
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }

    // Values beyond the LUT's domain take the print of the nearest edge (a value that is not a
    // number that of 0). Below 0 the value is carried on as an offset; above the top as a gain, so
    // the identity print stays the identity there, unless the range limiter holds the print at
    // paper white: then nothing goes past it.
    template <bool Hardware>
    float3 printed(const float3& c) const {
        float3 p;
#if defined(__x86_64__)
        if constexpr (Hardware)
            p = lookup_shaped_sse(entries, c);
        else
#endif
            p = lookup_shaped<Hardware>(entries, c);
        auto carry = [this](float& out, float in) {
            if (in > colour::kShaperTop) {
                if (range_limiter)
                    out = std::min(out, kPaperWhite);
                else
                    out *= in / colour::kShaperTop;
            } else if (in < 0.0f) {
                out += in;
            }
        };
        carry(p.x, c.x);
        carry(p.y, c.y);
        carry(p.z, c.z);
        return p;
    }
#if defined(__x86_64__)
    __attribute__((target("f16c,sse4.1"))) float3 printed_f16c(const float3& c) const {
        return printed<true>(c);
    }
#else
    float3 printed_f16c(const float3& c) const {
        return printed<false>(c);
    }
#endif
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        colour::map_texel(source, destination, x, y, z, [&](const float3& c) {
            if (!(strength > 0.0f)) return c;
            const float3 p = hardware_half ? printed_f16c(c) : printed<false>(c);
            return strength == 1.0f ? p : mix(c, p, strength);
        });
    }

    // Frames of 32-bit or 16-bit floats of equal sizes, printed along the row with the look-up
    // inlined into the loop.
    template <bool Hardware>
    void print_row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Format in_format = source.format(), out_format = destination.format();
        const size_t in_step = texel_bytes(in_format), out_step = texel_bytes(out_format);
        const std::byte* in = source.texel(x_begin, y, z);
        std::byte* out = destination.texel(x_begin, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x, in += in_step, out += out_step) {
            const float4 c = colour::load_float_texel<Hardware>(in_format, in);
            const float3 p = printed<Hardware>(c.xyz());
            colour::store_float_texel<Hardware>(
                out_format, out, colour::with_rgb(c, strength == 1.0f ? p : mix(c.xyz(), p, strength)));
        }
    }
#if defined(__x86_64__)
    // Eight texels of a block printed at once, carried beyond the LUT's domain and mixed by the
    // strength as printed() and print_row() do, lane by lane; alpha stays.
    __attribute__((target("avx2,f16c,sse4.1"))) void print8(float4* texels) const {
        static_assert(sizeof(float4) == 4 * sizeof(float));
        float* floats = reinterpret_cast<float*>(texels);
        __m256 c[4];
        to_channels(floats, c);
        Lookups8 l;
        lookup_shaped8(entries, c, l);
        __m256 p[4];
        to_channels(&l.printed[0][0], p);
        const __m256 top = _mm256_set1_ps(colour::kShaperTop), zero = _mm256_setzero_ps();
        for (int k = 0; k < 3; ++k) {
            const __m256 above = _mm256_cmp_ps(c[k], top, _CMP_GT_OQ);
            const __m256 below = _mm256_cmp_ps(c[k], zero, _CMP_LT_OQ);
            const __m256 beyond = range_limiter ? _mm256_min_ps(_mm256_set1_ps(kPaperWhite), p[k])
                                                : _mm256_mul_ps(p[k], _mm256_div_ps(c[k], top));
            p[k] = _mm256_blendv_ps(p[k], beyond, above);
            p[k] = _mm256_blendv_ps(p[k], _mm256_add_ps(p[k], c[k]), below);
            if (strength != 1.0f)
                p[k] =
                    _mm256_add_ps(c[k], _mm256_mul_ps(_mm256_sub_ps(p[k], c[k]), _mm256_set1_ps(strength)));
        }
        p[3] = c[3];  // alpha stays
        to_texels(p, floats);
    }
    // Eight texels of four floats into their four channels, eight lanes each, and back.
    __attribute__((target("avx2"))) static void to_channels(const float* texels, __m256 (&channel)[4]) {
        auto pair = [texels](int i) __attribute__((target("avx2"))) {
            return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(texels + 4 * i)),
                                        _mm_loadu_ps(texels + 4 * (i + 4)), 1);
        };
        const __m256 a = pair(0), b = pair(1), c = pair(2), d = pair(3);
        const __m256 ab_low = _mm256_unpacklo_ps(a, b), ab_high = _mm256_unpackhi_ps(a, b);
        const __m256 cd_low = _mm256_unpacklo_ps(c, d), cd_high = _mm256_unpackhi_ps(c, d);
        channel[0] = _mm256_shuffle_ps(ab_low, cd_low, 0x44);
        channel[1] = _mm256_shuffle_ps(ab_low, cd_low, 0xee);
        channel[2] = _mm256_shuffle_ps(ab_high, cd_high, 0x44);
        channel[3] = _mm256_shuffle_ps(ab_high, cd_high, 0xee);
    }
    __attribute__((target("avx2"))) static void to_texels(const __m256 (&channel)[4], float* texels) {
        const __m256 rg_low = _mm256_unpacklo_ps(channel[0], channel[1]);
        const __m256 rg_high = _mm256_unpackhi_ps(channel[0], channel[1]);
        const __m256 ba_low = _mm256_unpacklo_ps(channel[2], channel[3]);
        const __m256 ba_high = _mm256_unpackhi_ps(channel[2], channel[3]);
        const __m256 texel[4] = {
            _mm256_shuffle_ps(rg_low, ba_low, 0x44), _mm256_shuffle_ps(rg_low, ba_low, 0xee),
            _mm256_shuffle_ps(rg_high, ba_high, 0x44), _mm256_shuffle_ps(rg_high, ba_high, 0xee)};
        for (int i = 0; i < 4; ++i) {
            _mm_storeu_ps(texels + 4 * i, _mm256_castps256_ps128(texel[i]));
            _mm_storeu_ps(texels + 4 * (i + 4), _mm256_extractf128_ps(texel[i], 1));
        }
    }
    // A block of the row at a time, half frames widened and narrowed as a whole, eight texels at
    // once where the processor can.
    __attribute__((target("f16c,sse4.1"), flatten)) void print_row_f16c(uint32_t y, uint32_t x_begin,
                                                                        uint32_t x_end, uint32_t z) const {
        const bool half_in = source.format() == Format::RGBA16Float;
        const bool half_out = destination.format() == Format::RGBA16Float;
        constexpr uint32_t kBlock = colour::detail::kRowBlock;
        colour::detail::RowBlock room;
        float4* const block = room.texels();
        for (uint32_t x0 = x_begin; x0 < x_end; x0 += kBlock) {
            const uint32_t n = std::min(kBlock, x_end - x0);
            const std::byte* in = source.texel(x0, y, z);
            std::byte* out = destination.texel(x0, y, z);
            if (half_in)
                colour::detail::widen_half_texels(block, in, n);
            else
                std::memcpy(block, in, n * sizeof(float4));
            uint32_t i = 0;
            if (eight_lanes)
                for (; i + 8 <= n; i += 8) print8(block + i);
            for (; i < n; ++i) {
                const float4 c = block[i];
                const float3 p = printed<true>(c.xyz());
                block[i] = colour::with_rgb(c, strength == 1.0f ? p : mix(c.xyz(), p, strength));
            }
            if (half_out)
                colour::detail::narrow_half_texels(out, block, n);
            else
                std::memcpy(out, block, n * sizeof(float4));
        }
    }
#else
    void print_row_f16c(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        print_row<false>(y, x_begin, x_end, z);
    }
#endif
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (strength > 0.0f && source.extent() == destination.extent() &&
            colour::is_float_format(source.format()) && colour::is_float_format(destination.format())) {
            if (hardware_half)
                print_row_f16c(y, x_begin, x_end, z);
            else
                print_row<false>(y, x_begin, x_end, z);
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};
TSLN_ROW_KERNEL(FilmPrint);

}  // namespace
