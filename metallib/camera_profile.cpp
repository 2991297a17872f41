// The camera profile: every pixel looked up in the profile's 3D LUT, trilinearly. The LUT's domain
// is [0, 1] on each axis; colours outside it take the nearest edge of the table, values that are
// not finite its first entry. Alpha passes unchanged.
#include "metallib/arguments/camera_profile.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "metallib/colour.h"
#include "metallib/lut.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

#if defined(__x86_64__)
__attribute__((target("f16c"))) inline float4 half4_f16c(const std::byte* p) {
    int64_t bits;
    std::memcpy(&bits, p, sizeof bits);
    alignas(16) float out[4];
    _mm_store_ps(out, _mm_cvtph_ps(_mm_cvtsi64_si128(bits)));
    return {out[0], out[1], out[2], out[3]};
}
__attribute__((target("f16c"))) inline void store_half4_f16c(std::byte* p, const float4& v) {
    const __m128i h = _mm_cvtps_ph(_mm_setr_ps(v.x, v.y, v.z, v.w), _MM_FROUND_TO_NEAREST_INT);
    const int64_t bits = _mm_cvtsi128_si64(h);
    std::memcpy(p, &bits, sizeof bits);
}
inline bool has_f16c() {
    return __builtin_cpu_supports("f16c");
}
#else
inline bool has_f16c() {
    return false;
}
#endif

// Texels of a float frame or table, in either float width; Hardware picks the processor's half
// conversion, which the caller has checked for.
template <bool Hardware>
inline float4 load_texel(Format format, const std::byte* p) {
    if (format == Format::RGBA32Float) {
        float4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
#if defined(__x86_64__)
    if constexpr (Hardware) return half4_f16c(p);
#endif
    uint16_t h[4];
    std::memcpy(h, p, sizeof h);
    return {half_to_float(h[0]), half_to_float(h[1]), half_to_float(h[2]), half_to_float(h[3])};
}

template <bool Hardware>
inline void store_texel(Format format, std::byte* p, const float4& v) {
    if (format == Format::RGBA32Float) {
        std::memcpy(p, &v, sizeof v);
        return;
    }
#if defined(__x86_64__)
    if constexpr (Hardware) return store_half4_f16c(p, v);
#endif
    const uint16_t h[4] = {float_to_half(v.x), float_to_half(v.y), float_to_half(v.z), float_to_half(v.w)};
    std::memcpy(p, h, sizeof h);
}

inline bool is_float(Format f) {
    return f == Format::RGBA32Float || f == Format::RGBA16Float;
}

struct CameraProfile {
    using Args = args::CameraProfile;
    Texture source, destination, lut;
    // The table's entries are read straight from its texels: eight of them per pixel.
    bool float_lut;
    bool hardware_half = has_f16c();

    explicit CameraProfile(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          lut(a.texture(Args::profile_lut)),
          float_lut(is_float(lut.format())) {}
    Extent extent() const { return destination.extent(); }

    template <bool Hardware>
    float3 profiled(const float3& c) const {
        if (!float_lut) return lut::lookup_3d(lut, c);
        const Format format = lut.format();
        return lut::trilinear(
            [&](uint32_t r, uint32_t g, uint32_t b) {
                return load_texel<Hardware>(format, lut.texel(r, g, b)).xyz();
            },
            c, lut.get_width(), lut.get_height(), lut.get_depth());
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        colour::map_texel(source, destination, x, y, z, [&](const float3& c) { return profiled<false>(c); });
    }

    // Float frames of equal sizes, in either float width: the row read, looked up and written with
    // the table's look-up inlined into the loop. In place reads each texel before writing it.
    template <bool Hardware>
    void float_row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Format in_format = source.format(), out_format = destination.format();
        const size_t in_step = texel_bytes(in_format), out_step = texel_bytes(out_format);
        const std::byte* in = source.texel(x_begin, y, z);
        std::byte* out = destination.texel(x_begin, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x, in += in_step, out += out_step) {
            const float4 c = load_texel<Hardware>(in_format, in);
            store_texel<Hardware>(out_format, out, colour::with_rgb(c, profiled<Hardware>(c.xyz())));
        }
    }
#if defined(__x86_64__)
    __attribute__((target("f16c"), flatten)) void float_row_f16c(uint32_t y, uint32_t x_begin, uint32_t x_end,
                                                                 uint32_t z) const {
        float_row<true>(y, x_begin, x_end, z);
    }
#else
    void float_row_f16c(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        float_row<false>(y, x_begin, x_end, z);
    }
#endif
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (source.extent() == destination.extent() && is_float(source.format()) &&
            is_float(destination.format())) {
            if (hardware_half)
                float_row_f16c(y, x_begin, x_end, z);
            else
                float_row<false>(y, x_begin, x_end, z);
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};
TSLN_ROW_KERNEL(CameraProfile);

}  // namespace
