// The film print: a 3D LUT baked from the print settings ("kernel_film_print_lut") and applied to
// every pixel ("kernel_film_print").
//
// The LUT's lattice lies in the fourth-root shaper of colour.h, so it covers scene-linear values up
// to the shaper's top with fine steps in the shadows. Every setting is neutral at 0 (and the range
// limiter off), and then the baked LUT is the identity lattice itself: a strength above 0 with
// settings close to neutral (film breath at the start of its curve) gives back the picture.
//
// The print, in order: exposure in stops (printer light); tonal contrast, a gamma about mid-grey of
// 2^(2 × contrast); colour density, which moves colours away from their grey and darkens them with
// their saturation as denser dyes do (or the reverse); and the analogue range limiter, which rolls
// the highlights off towards paper white and keeps the blacks above the print's maximum density.
// The apply is told whether the limiter is on, so that levels above the LUT's domain stay at paper
// white too.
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

constexpr float kMidGrey = 0.18f;
constexpr float kDensityDarkening = 0.5f;  // stops at full density and full saturation
constexpr float kPaperWhite = 1.0f;
constexpr float kShoulderStart = 0.6f;

// The exposure model numbers of the state; every model reads the exposure as printer light in stops.
struct Print {
    float gain;
    float gamma;
    float color_density;
    bool range_limiter;
    float black_floor;

    float contrast(float v) const {
        if (gamma == 1.0f || !(v > 0.0f)) return v;
        return kMidGrey * std::pow(v / kMidGrey, gamma);
    }
    static float shoulder(float v) {
        if (!(v > kShoulderStart)) return v;
        const float room = kPaperWhite - kShoulderStart;
        return kShoulderStart + room * (1.0f - std::exp(-(v - kShoulderStart) / room));
    }
    float3 operator()(float3 c) const {
        c = c * gain;
        c = {contrast(c.x), contrast(c.y), contrast(c.z)};
        if (color_density != 0.0f) {
            const float l = colour::luminance(c);
            c = float3{l, l, l} + (c - float3{l, l, l}) * (1.0f + color_density);
            const float top = colour::max3(c);
            const float saturation =
                top > 1e-6f ? std::clamp((top - colour::min3(c)) / top, 0.0f, 1.0f) : 0.0f;
            c = c * std::exp2(-kDensityDarkening * color_density * saturation);
        }
        if (range_limiter) {
            c = {shoulder(c.x), shoulder(c.y), shoulder(c.z)};
            c = {std::max(c.x, black_floor), std::max(c.y, black_floor), std::max(c.z, black_floor)};
        }
        return c;
    }
};

struct FilmPrintLut {
    using Args = args::FilmPrintLut;
    Texture identity, lut;
    Print print;
    bool neutral;
    explicit FilmPrintLut(const Arguments& a)
        : identity(a.texture(Args::identity)),
          lut(a.texture(Args::print_lut)),
          print{std::exp2(a.value(Args::exposure)), std::exp2(2.0f * a.value(Args::tonal_contrast)),
                a.value(Args::color_density), a.value(Args::film_emulation),
                std::pow(10.0f, -std::max(a.value(Args::print_density), 0.0f))},
          neutral(print.gain == 1.0f && print.gamma == 1.0f && print.color_density == 0.0f &&
                  !print.range_limiter) {
        (void)a.value(Args::print_model);
    }
    Extent extent() const { return lut.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const float4 entry = identity.read(x, y, z);
        if (neutral) return lut.write(entry, x, y, z);
        const float3 u = entry.xyz();
        const float3 linear{colour::shaper_decode(u.x), colour::shaper_decode(u.y),
                            colour::shaper_decode(u.z)};
        const float3 p = print(linear);
        lut.write(
            {colour::shaper_encode(p.x), colour::shaper_encode(p.y), colour::shaper_encode(p.z), entry.w}, x,
            y, z);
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
// so the general texel read is too slow here.
class LutEntries {
  public:
    explicit LutEntries(const Texture& t)
        : t_(t), half_(t.format() == Format::RGBA16Float), base_(t.get_width() ? t.texel(0) : nullptr) {
        if (!base_) return;
        row_ = t.get_height() > 1 ? size_t(t.texel(0, 1) - base_) : 0;
        image_ = t.get_depth() > 1 ? size_t(t.texel(0, 0, 1) - base_) : 0;
        texel_ = t.get_width() > 1 ? size_t(t.texel(1) - base_) : 0;
    }
    uint32_t size() const { return t_.get_width(); }
    bool is_half() const { return half_; }
    // Hardware conversion when the processor has it, else the portable one.
    template <bool Hardware>
    float3 at(uint32_t r, uint32_t g, uint32_t b) const {
        if (!half_) return t_.read(r, g, b).xyz();
        const std::byte* p = base_ + b * image_ + g * row_ + r * texel_;
#if defined(__x86_64__)
        if constexpr (Hardware) return half3_f16c(p);
#endif
        uint16_t h[3];
        std::memcpy(h, p, sizeof h);
        return {half_to_float(h[0]), half_to_float(h[1]), half_to_float(h[2])};
    }

  private:
    Texture t_;
    bool half_;
    const std::byte* base_;
    size_t row_ = 0, image_ = 0, texel_ = 0;
};

// Tetrahedral interpolation: four entries per look-up, and exact on the identity lattice.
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
    auto at = [&](uint32_t dr, uint32_t dg, uint32_t db) {
        return t.template at<Hardware>(r + dr, g + dg, b + db);
    };
    const float3 c000 = at(0, 0, 0), c111 = at(1, 1, 1);
    if (fr >= fg) {
        if (fg >= fb) {
            const float3 c100 = at(1, 0, 0), c110 = at(1, 1, 0);
            return c000 + (c100 - c000) * fr + (c110 - c100) * fg + (c111 - c110) * fb;
        }
        if (fr >= fb) {
            const float3 c100 = at(1, 0, 0), c101 = at(1, 0, 1);
            return c000 + (c100 - c000) * fr + (c101 - c100) * fb + (c111 - c101) * fg;
        }
        const float3 c001 = at(0, 0, 1), c101 = at(1, 0, 1);
        return c000 + (c001 - c000) * fb + (c101 - c001) * fr + (c111 - c101) * fg;
    }
    if (fb >= fg) {
        const float3 c001 = at(0, 0, 1), c011 = at(0, 1, 1);
        return c000 + (c001 - c000) * fb + (c011 - c001) * fg + (c111 - c011) * fr;
    }
    if (fb >= fr) {
        const float3 c010 = at(0, 1, 0), c011 = at(0, 1, 1);
        return c000 + (c010 - c000) * fg + (c011 - c010) * fb + (c111 - c011) * fr;
    }
    const float3 c010 = at(0, 1, 0), c110 = at(1, 1, 0);
    return c000 + (c010 - c000) * fg + (c110 - c010) * fr + (c111 - c110) * fb;
}

struct FilmPrint {
    using Args = args::FilmPrint;
    Texture source, destination, lut;
    LutEntries entries;
    bool hardware_half = has_f16c();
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
          nothing_to_do(!(strength > 0.0f) && colour::same_texture(source, destination)) {}
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }

    // Values beyond the LUT's domain take the print of the nearest edge (a value that is not a
    // number that of 0). Below 0 the value is carried on as an offset; above the top as a gain, so
    // the identity print stays the identity there, unless the range limiter holds the print at
    // paper white: then nothing goes past it.
    template <bool Hardware>
    float3 printed(const float3& c) const {
        auto inside = [](float v) { return v > 0.0f ? std::min(v, colour::kShaperTop) : 0.0f; };
        const float3 u{colour::shaper_encode(inside(c.x)), colour::shaper_encode(inside(c.y)),
                       colour::shaper_encode(inside(c.z))};
        const float3 v = lookup_tetrahedral<Hardware>(entries, u);
        float3 p{colour::shaper_decode(std::max(v.x, 0.0f)), colour::shaper_decode(std::max(v.y, 0.0f)),
                 colour::shaper_decode(std::max(v.z, 0.0f))};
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
    __attribute__((target("f16c,sse4.1"), flatten)) void print_row_f16c(uint32_t y, uint32_t x_begin,
                                                                        uint32_t x_end, uint32_t z) const {
        print_row<true>(y, x_begin, x_end, z);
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
