// The fast blur's line pass: one side of a symmetric Gaussian given as (weight, offset) pairs, each
// pair read once on either side of the written texel with one filtered read standing in for two
// adjacent taps. Offsets are in texels of the written texture along the direction at index 5; the
// input is read at normalised coordinates, so an input of another size is sampled where the
// written texel lies. Reads past the border clamp to the edge.
#include "metallib/arguments/fast_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "metallib/colour.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

#if defined(__x86_64__)
// Eight floats: two texels. The vectors stay inside this file's AVX2 forms.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float v8 __attribute__((vector_size(32)));

// Eight floats from eight floats or from eight halves.
template <bool Half>
__attribute__((target("avx2,fma,f16c"), always_inline)) inline v8 load8(const std::byte* p) {
    if constexpr (Half) {
        return v8(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    } else {
        v8 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
}

// a * b + c in one rounding.
__attribute__((target("avx2,fma,f16c"), always_inline)) inline v8 fma8(v8 a, v8 b, v8 c) {
    return v8(_mm256_fmadd_ps(__m256(a), __m256(b), __m256(c)));
}

// o[j] = the sum over k of w[k] * taps[k][j] for the `texels` texels (four floats each) from each
// tap's pointer, k ascending from a sum of zero, each product added in one rounding: eight texels
// at a time held in registers while every tap is added, so that no partial sum goes to memory.
// Returns how many texels it wrote (a multiple of eight); the caller finishes the rest.
template <bool Half>
__attribute__((target("avx2,fma,f16c"))) uint32_t wide_taps(float* o, const std::byte* const* taps,
                                                            const float* w, int32_t count, uint32_t texels) {
    constexpr size_t step = Half ? 8 : 16;  // bytes of one texel
    uint32_t i = 0;
    for (; i + 8 <= texels; i += 8) {
        v8 a0{}, a1{}, a2{}, a3{};
        const size_t at = size_t(i) * step;
        for (int32_t k = 0; k < count; ++k) {
            const std::byte* p = taps[k] + at;
            const v8 w8 = v8{} + w[k];
            a0 = fma8(w8, load8<Half>(p), a0);
            a1 = fma8(w8, load8<Half>(p + 2 * step), a1);
            a2 = fma8(w8, load8<Half>(p + 4 * step), a2);
            a3 = fma8(w8, load8<Half>(p + 6 * step), a3);
        }
        std::memcpy(o + 4 * i, &a0, sizeof a0);
        std::memcpy(o + 4 * i + 8, &a1, sizeof a1);
        std::memcpy(o + 4 * i + 16, &a2, sizeof a2);
        std::memcpy(o + 4 * i + 24, &a3, sizeof a3);
    }
    return i;
}
#pragma GCC diagnostic pop
#endif

struct Convolve2Line {
    using Args = args::Convolve2Line;
    // 256 × 16 groups: long row segments, so that a row's taps reach past its segment less often.
    static constexpr uint32_t max_total_threads_per_threadgroup = 4096;
    static constexpr uint32_t thread_execution_width = 16;

    Texture source, destination;
    int32_t count;
    const float* weights;
    const float* offsets;
    float2 direction;
    // Along a row or a column of an input of the written size, two texel reads replace the
    // four of a bilinear sample.
    bool along_row, along_column;
    bool whole_taps = false;

    explicit Convolve2Line(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          count(std::max(a.value(Args::count), 0)),
          weights(a.buffer(Args::weights, size_t(count)).data),
          offsets(a.buffer(Args::offsets, size_t(count)).data),
          direction(a.value(Args::direction)) {
        const bool same_size = source.extent() == destination.extent();
        along_row = same_size && direction.x == 1.0f && direction.y == 0.0f;
        along_column = same_size && direction.x == 0.0f && direction.y == 1.0f;
        whole_taps = (along_row || along_column) && make_taps();
    }

    Extent extent() const { return destination.extent(); }

    // The linear read at position p (in texels, texel centres at i + 0.5 shifted to i) of line `line`;
    // a position that is not a number reads the first texel.
    template <bool Row>
    float4 line_read(float p, uint32_t fixed, uint32_t length, uint32_t z) const {
        const float clamped = p > 0.0f ? std::min(p, float(length - 1)) : 0.0f;
        const float base = std::floor(clamped);
        const uint32_t i0 = uint32_t(base);
        const uint32_t i1 = std::min(i0 + 1, length - 1);
        const float t = clamped - base;
        const float4 a = Row ? source.read(i0, fixed, z) : source.read(fixed, i0, z);
        if (t == 0.0f) return a;
        const float4 b = Row ? source.read(i1, fixed, z) : source.read(fixed, i1, z);
        // Each texel weighted by its nearness, as the row form's whole-texel taps weigh them: an
        // infinite texel then gives an infinite sum in both forms.
        return a * (1.0f - t) + b * t;
    }

    template <bool Row>
    float4 along_line(uint32_t x, uint32_t y, uint32_t z) const {
        const uint32_t length = Row ? source.get_width() : source.get_height();
        const uint32_t fixed = Row ? y : x;
        const float centre = float(Row ? x : y);
        float4 sum{};
        for (int32_t j = 0; j < count; ++j)
            sum += (line_read<Row>(centre + offsets[j], fixed, length, z) +
                    line_read<Row>(centre - offsets[j], fixed, length, z)) *
                   weights[j];
        return sum;
    }

    float4 sampled(uint32_t x, uint32_t y) const {
        const float w = float(destination.get_width()), h = float(destination.get_height());
        const float u = (float(x) + 0.5f) / w, v = (float(y) + 0.5f) / h;
        const float du = direction.x / w, dv = direction.y / h;
        float4 sum{};
        for (int32_t j = 0; j < count; ++j) {
            const float o = offsets[j];
            sum += (source.sample(linear_sampler, float2{u + o * du, v + o * dv}) +
                    source.sample(linear_sampler, float2{u - o * du, v - o * dv})) *
                   weights[j];
        }
        return sum;
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        float4 value;
        if (along_row)
            value = along_line<true>(x, y, z);
        else if (along_column)
            value = along_line<false>(x, y, z);
        else
            value = sampled(x, y);
        destination.write(value, x, y, z);
    }

    // The row form, for lines of 32-bit or 16-bit float frames of the written size. Each pair's two
    // filtered reads are the taps on the whole texels either side of its position, weighted by how
    // near each lies, so a line is one convolution with whole-texel taps: offsets tap_first ..
    // tap_first + tap_count - 1 with tap_weights. The sums run in another order than the per-texel
    // body's, which agrees to rounding.
    static constexpr int32_t kMaxTaps = 1024;
    static constexpr uint32_t kBlock = 256;
    int32_t tap_first = 0, tap_count = 0;
    float tap_weights[kMaxTaps];
    // The taps of non-zero weight: a texel no pair reads must not bring its NaN into the sum.
    int32_t used_count = 0;
    int32_t used_at[kMaxTaps];
    float used_weights[kMaxTaps];

    // Whole-texel taps from the pairs; false when a position is not a number or reaches too far.
    bool make_taps() {
        int32_t low = 0, high = 0;
        for (int32_t j = 0; j < count; ++j) {
            const float o = offsets[j];
            if (!std::isfinite(o) || std::abs(o) >= float(kMaxTaps / 2 - 2)) return false;
            low = std::min(low, int32_t(std::floor(-o)));
            high = std::max(high, int32_t(std::floor(o)) + 1);
        }
        tap_first = low;
        tap_count = high - low + 1;
        std::fill(tap_weights, tap_weights + tap_count, 0.0f);
        for (int32_t j = 0; j < count; ++j) {
            for (const float p : {offsets[j], -offsets[j]}) {
                const float base = std::floor(p), t = p - base;
                const int32_t at = int32_t(base) - tap_first;
                tap_weights[at] += weights[j] * (1.0f - t);
                if (t != 0.0f) tap_weights[at + 1] += weights[j] * t;
            }
        }
        for (int32_t k = 0; k < tap_count; ++k) {
            if (tap_weights[k] == 0.0f) continue;
            used_at[used_count] = k;
            used_weights[used_count++] = tap_weights[k];
        }
        return true;
    }

    template <bool Hardware, bool Wide>
    void row_along_row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Format in = source.format(), out = destination.format();
        const size_t step = texel_bytes(in), out_step = texel_bytes(out);
        const std::byte* line = source.texel(0, y, z);
        const int64_t last = int64_t(source.get_width()) - 1;
        float4 texels[kBlock + kMaxTaps];
        for (uint32_t begin = x_begin; begin < x_end; begin += kBlock) {
            const uint32_t n = std::min(kBlock, x_end - begin);
            // The texels the block's taps reach, the edge texel repeated past the borders.
            for (int32_t i = 0; i < int32_t(n) + tap_count - 1; ++i) {
                const int64_t at = std::clamp<int64_t>(int64_t(begin) + tap_first + i, 0, last);
                texels[i] = colour::load_float_texel<Hardware>(in, line + size_t(at) * step);
            }
            std::byte* o = destination.texel(begin, y, z);
            uint32_t i = 0;
#if defined(__x86_64__)
            if constexpr (Wide) {
                float4 sums[kBlock];
                const std::byte* taps[kMaxTaps];
                for (int32_t k = 0; k < used_count; ++k)
                    taps[k] = reinterpret_cast<const std::byte*>(texels + used_at[k]);
                i = wide_taps<false>(&sums[0].x, taps, used_weights, used_count, n);
                for (uint32_t j = 0; j < i; ++j, o += out_step)
                    colour::store_float_texel<Hardware>(out, o, sums[j]);
            }
#endif
            for (; i < n; ++i, o += out_step) {
                float4 sum{};
                for (int32_t k = 0; k < used_count; ++k) sum += texels[i + used_at[k]] * used_weights[k];
                colour::store_float_texel<Hardware>(out, o, sum);
            }
        }
    }

    // Along a column every tap is a whole row: the taps run outermost over a block of sums.
    template <bool Hardware, bool Wide>
    void row_along_column(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Format in = source.format(), out = destination.format();
        const size_t step = texel_bytes(in), out_step = texel_bytes(out);
        const int64_t last = int64_t(source.get_height()) - 1;
        float4 sums[kBlock];
        for (uint32_t begin = x_begin; begin < x_end; begin += kBlock) {
            const uint32_t n = std::min(kBlock, x_end - begin);
            uint32_t done = 0;
#if defined(__x86_64__)
            if constexpr (Wide) {
                const std::byte* taps[kMaxTaps];
                for (int32_t k = 0; k < used_count; ++k) {
                    const int64_t row = std::clamp<int64_t>(int64_t(y) + tap_first + used_at[k], 0, last);
                    taps[k] = source.texel(begin, uint32_t(row), z);
                }
                done = in == Format::RGBA16Float
                           ? wide_taps<true>(&sums[0].x, taps, used_weights, used_count, n)
                           : wide_taps<false>(&sums[0].x, taps, used_weights, used_count, n);
            }
#endif
            std::fill(sums + done, sums + n, float4{});
            for (int32_t k = 0; k < tap_count; ++k) {
                const float w = tap_weights[k];
                if (w == 0.0f) continue;
                const int64_t row = std::clamp<int64_t>(int64_t(y) + tap_first + k, 0, last);
                const std::byte* p = source.texel(begin + done, uint32_t(row), z);
                for (uint32_t i = done; i < n; ++i, p += step)
                    sums[i] += colour::load_float_texel<Hardware>(in, p) * w;
            }
            std::byte* o = destination.texel(begin, y, z);
            for (uint32_t i = 0; i < n; ++i, o += out_step)
                colour::store_float_texel<Hardware>(out, o, sums[i]);
        }
    }

    template <bool Hardware, bool Wide = false>
    void float_row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (along_row)
            row_along_row<Hardware, Wide>(y, x_begin, x_end, z);
        else
            row_along_column<Hardware, Wide>(y, x_begin, x_end, z);
    }
#if defined(__x86_64__)
    __attribute__((target("avx2,fma,f16c"), flatten)) void float_row_avx2(uint32_t y, uint32_t x_begin,
                                                                          uint32_t x_end, uint32_t z) const {
        float_row<true, true>(y, x_begin, x_end, z);
    }
    __attribute__((target("f16c"), flatten)) void float_row_f16c(uint32_t y, uint32_t x_begin, uint32_t x_end,
                                                                 uint32_t z) const {
        float_row<true>(y, x_begin, x_end, z);
    }
#else
    void float_row_avx2(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        float_row<false>(y, x_begin, x_end, z);
    }
    void float_row_f16c(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        float_row<false>(y, x_begin, x_end, z);
    }
#endif

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        // A 2D source is read at slice 0 whatever z is, as read() reads it.
        if (whole_taps && (along_row || along_column) && colour::is_float_format(source.format()) &&
            colour::is_float_format(destination.format()) && source.get_depth() == 1 &&
            destination.get_depth() == 1) {
            if (processor::has_avx2() && processor::has_fma() && processor::has_f16c())
                float_row_avx2(y, x_begin, x_end, z);
            else if (processor::has_f16c())
                float_row_f16c(y, x_begin, x_end, z);
            else
                float_row<false>(y, x_begin, x_end, z);
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};
TSLN_ROW_KERNEL(Convolve2Line);

}  // namespace
