// Gate weave: the frame as it wanders in the gate, zoomed, turned and shifted about its centre.
//   scale        the sampling step: below 1 the picture is magnified by 1 / scale, so that the
//                moved frame still covers the picture
//   translate_x  horizontal shift, as a fraction of the frame's width (positive moves right)
//   translate_y  vertical shift, as a fraction of the frame's height (positive moves down)
//   angle        rotation in radians about the centre
// The source is read linearly at the moved position of every output texel centre; outside the
// source its edge texels are repeated, so a frame moved without zoom never shows a black border.
#include "metallib/arguments/gate_weave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "metallib/colour.h"
#include "metallib/processor.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

struct GateWeave {
    using Args = args::GateWeave;
    static constexpr uint32_t max_total_threads_per_threadgroup = 4096;  // 256 × 16: long row segments
    static constexpr uint32_t thread_execution_width = 16;
    Texture source, destination;
    // The normalised source position of output texel (x, y) is (ux·x + uy·y + u0, vx·x + vy·y + v0):
    // one affine map per dispatch, so the per-texel work is two multiply-adds and the sample.
    float ux, uy, u0, vx, vy, v0;

    explicit GateWeave(const Arguments& a)
        : source(a.texture(Args::source)), destination(a.texture(Args::destination)) {
        const float scale = a.value(Args::scale);
        const float translate_x = a.value(Args::translate_x);
        const float translate_y = a.value(Args::translate_y);
        const float angle = a.value(Args::angle);
        const float width = float(destination.get_width()), height = float(destination.get_height());
        const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
        // Output position p (texel centre, in texels) reads the source at
        //   centre + scale · R(−angle) · (p − centre − shift),
        // so a point at the centre of the source lands exactly `shift` away from the centre.
        const float dx = 0.5f - 0.5f * width - translate_x * width;
        const float dy = 0.5f - 0.5f * height - translate_y * height;
        ux = c / width;
        uy = s / width;
        u0 = 0.5f + (c * dx + s * dy) / width;
        vx = -s / height;
        vy = c / height;
        v0 = 0.5f + (-s * dx + c * dy) / height;
    }

    Extent extent() const { return destination.extent(); }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const float fx = float(x), fy = float(y);
        const float2 uv{ux * fx + uy * fy + u0, vx * fx + vy * fy + v0};
        destination.write(source.sample(linear_sampler, uv), x, y, z);
    }

    // Float texels on both sides, 32-bit or 16-bit (the source's width is In): the row's samples
    // read straight from the source's rows, halves widened and narrowed in software.
    template <Format In>
    void float_row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Format out_format = destination.format();
        const size_t out_step = texel_bytes(out_format);
        const auto load = [](const std::byte* p) { return colour::load_float_texel<false>(In, p); };
        const float fy = float(y);
        std::byte* out = destination.texel(x_begin, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x, out += out_step) {
            const float fx = float(x);
            const float2 uv{ux * fx + uy * fy + u0, vx * fx + vy * fy + v0};
            colour::store_float_texel<false>(out_format, out, source.sample_linear_with(uv, load));
        }
    }
#if defined(__x86_64__)
    // Floor in one instruction where the processor has it.
    template <Format In>
    __attribute__((target("sse4.1"), flatten)) void float_row_sse41(uint32_t y, uint32_t x_begin,
                                                                    uint32_t x_end, uint32_t z) const {
        float_row<In>(y, x_begin, x_end, z);
    }
    // The source positions of eight texels of the row at once, and where each one's sample lies
    // (as the texture's own linear sampling finds it: clamped to the edge, a coordinate that is not
    // finite at texel 0): the same operations in the same order as per texel, so the same bits.
    struct Taps8 {
        alignas(32) int32_t column[8], top[8], bottom[8];
        alignas(32) float across[8], down[8];
    };
    __attribute__((target("avx"))) static void taps8(__m256 u, uint32_t size, int32_t* first, int32_t* second,
                                                     float* weight) {
        const __m256 finite =
            _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), u), _mm256_set1_ps(INFINITY), _CMP_LT_OQ);
        const __m256 x = _mm256_min_ps(
            _mm256_max_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_and_ps(finite, u), _mm256_set1_ps(float(size))),
                                        _mm256_set1_ps(0.5f)),
                          _mm256_setzero_ps()),
            _mm256_set1_ps(float(size - 1)));
        const __m256 base = _mm256_floor_ps(x);
        const __m256i i0 = _mm256_cvttps_epi32(base);
        _mm256_store_si256(reinterpret_cast<__m256i*>(first), i0);
        if (second) {
            alignas(32) int32_t i[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(i), i0);
            for (int k = 0; k < 8; ++k) second[k] = std::min(i[k] + 1, int32_t(size - 1));
        }
        _mm256_store_ps(weight, _mm256_sub_ps(x, base));
    }

    // Both neighbours of a sample's rows read at once and mixed in one register, the top row
    // and the bottom one side by side: the same operations in the same order as float_row, so the
    // same bits. The processor has F16C and with it AVX.
    template <Format In>
    __attribute__((target("avx,f16c,sse4.1"), always_inline)) inline __m128 sample_pairs(
        const Texture::LinearFootprint& f) const {
        __m256 left, right;  // the left texels of the top and bottom rows, and their right ones
        if constexpr (In == Format::RGBA16Float) {
            __m128i top, bottom;
            if (f.step) {
                top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.top));
                bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.bottom));
            } else {
                int64_t t, b;
                std::memcpy(&t, f.top, sizeof t);
                std::memcpy(&b, f.bottom, sizeof b);
                top = _mm_set1_epi64x(t);
                bottom = _mm_set1_epi64x(b);
            }
            left = _mm256_cvtph_ps(_mm_unpacklo_epi64(top, bottom));
            right = _mm256_cvtph_ps(_mm_unpackhi_epi64(top, bottom));
        } else {
            __m256 top, bottom;
            if (f.step) {
                top = _mm256_loadu_ps(reinterpret_cast<const float*>(f.top));
                bottom = _mm256_loadu_ps(reinterpret_cast<const float*>(f.bottom));
            } else {
                top = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(f.top));
                bottom = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(f.bottom));
            }
            left = _mm256_permute2f128_ps(top, bottom, 0x20);
            right = _mm256_permute2f128_ps(top, bottom, 0x31);
        }
        const __m256 across =
            _mm256_add_ps(left, _mm256_mul_ps(_mm256_sub_ps(right, left), _mm256_set1_ps(f.tx)));
        const __m128 upper = _mm256_castps256_ps128(across), lower = _mm256_extractf128_ps(across, 1);
        return _mm_add_ps(upper, _mm_mul_ps(_mm_sub_ps(lower, upper), _mm_set1_ps(f.ty)));
    }

    __attribute__((target("avx,f16c"), always_inline)) static inline void store_texel(std::byte* out,
                                                                                      __m128 v, bool half) {
        if (half)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT));
        else
            _mm_storeu_ps(reinterpret_cast<float*>(out), v);
    }

    // Eight texels' taps at a time, then each sample from both neighbours at once.
    template <Format In>
    __attribute__((target("avx,f16c,sse4.1"), flatten)) void float_row_avx(uint32_t y, uint32_t x_begin,
                                                                           uint32_t x_end, uint32_t z) const {
        const bool half_out = destination.format() == Format::RGBA16Float;
        const size_t out_step = texel_bytes(destination.format());
        const size_t in_step = texel_bytes(In);
        const uint32_t width = source.get_width(), height = source.get_height();
        const float fy = float(y);
        const float across_y = uy * fy, down_y = vy * fy;
        std::byte* out = destination.texel(x_begin, y, z);
        uint32_t x = x_begin;
        Taps8 t;
        for (; x + 8 <= x_end; x += 8) {
            const __m256 fx = _mm256_add_ps(_mm256_set1_ps(float(x)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
            const __m256 u =
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(ux), fx), _mm256_set1_ps(across_y)),
                              _mm256_set1_ps(u0));
            const __m256 v =
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(vx), fx), _mm256_set1_ps(down_y)),
                              _mm256_set1_ps(v0));
            taps8(u, width, t.column, nullptr, t.across);
            taps8(v, height, t.top, t.bottom, t.down);
            for (int k = 0; k < 8; ++k) {
                const uint32_t column = uint32_t(t.column[k]);
                store_texel(out,
                            sample_pairs<In>({source.texel(column, uint32_t(t.top[k])),
                                              source.texel(column, uint32_t(t.bottom[k])),
                                              column + 1 < width ? in_step : 0, t.across[k], t.down[k]}),
                            half_out);
                out += out_step;
            }
        }
        for (; x < x_end; ++x) {
            const float fx = float(x);
            store_texel(
                out,
                sample_pairs<In>(source.linear_footprint({ux * fx + uy * fy + u0, vx * fx + vy * fy + v0})),
                half_out);
            out += out_step;
        }
    }
#else
    template <Format In>
    void float_row_avx(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        float_row<In>(y, x_begin, x_end, z);
    }
    template <Format In>
    void float_row_sse41(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        float_row<In>(y, x_begin, x_end, z);
    }
#endif
    template <Format In>
    void float_row_for(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (processor::has_f16c() && processor::has_sse41())
            float_row_avx<In>(y, x_begin, x_end, z);
        else if (processor::has_sse41())
            float_row_sse41<In>(y, x_begin, x_end, z);
        else
            float_row<In>(y, x_begin, x_end, z);
    }
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        // A 2D source is read at slice 0 whatever z is, as sample() reads it.
        if (colour::is_float_format(source.format()) && colour::is_float_format(destination.format()) &&
            source.get_depth() == 1) {
            if (source.format() == Format::RGBA32Float)
                float_row_for<Format::RGBA32Float>(y, x_begin, x_end, z);
            else
                float_row_for<Format::RGBA16Float>(y, x_begin, x_end, z);
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};
TSLN_ROW_KERNEL(GateWeave);

}  // namespace
