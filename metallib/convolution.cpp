// One-dimensional convolutions of a single-channel buffer, along rows and along columns. The tap
// under the sample sits at weights[count / 2]. Symmetric kernels add the two samples of a tap pair
// before multiplying, which halves the multiplications.
//
// Threads run a row segment at a time: for each tap, the whole segment is accumulated from one row
// pointer, which the compiler turns into vector instructions (in an AVX2 form where the processor
// has it, chosen when the library loads). Along columns the border costs nothing, since each tap
// only picks a clamped row; along rows, only the samples whose taps reach past the border take the
// clamped per-sample path. The sums run in the same order as the per-sample body, so both paths
// give the same bits.
#include "metallib/arguments/convolution.h"

#include <cstring>

#include "metallib/channel_buffer.h"
#include "metallib/edge_mode.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

// A segment of `samples` outputs from the samples of each tap: taps[i][j] is tap i's sample for
// o[j]. The outputs are worked in blocks of 32 held in registers while every tap is added, so that
// each sample is loaded once per tap and no partial sum goes to memory.
typedef float v8 __attribute__((vector_size(32)));

// Vectors stay inside these functions, so how a vector would be passed without AVX does not matter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
inline v8 load8(const float* p) {
    v8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store8(float* p, v8 v) {
    std::memcpy(p, &v, sizeof v);
}

__attribute__((target_clones("avx2", "default"))) void symmetric_segment(float* o, const float* const* taps,
                                                                         const float* w, uint32_t centre,
                                                                         uint32_t count, uint32_t samples) {
    const float* mid = taps[centre];
    uint32_t j = 0;
    for (; j + 32 <= samples; j += 32) {
        v8 a0 = w[centre] * load8(mid + j), a1 = w[centre] * load8(mid + j + 8);
        v8 a2 = w[centre] * load8(mid + j + 16), a3 = w[centre] * load8(mid + j + 24);
        for (uint32_t i = 0; i < centre; ++i) {
            const float* p = taps[i] + j;
            const float* q = taps[count - 1 - i] + j;
            const float wi = w[i];
            a0 += wi * (load8(p) + load8(q));
            a1 += wi * (load8(p + 8) + load8(q + 8));
            a2 += wi * (load8(p + 16) + load8(q + 16));
            a3 += wi * (load8(p + 24) + load8(q + 24));
        }
        store8(o + j, a0);
        store8(o + j + 8, a1);
        store8(o + j + 16, a2);
        store8(o + j + 24, a3);
    }
    for (; j + 8 <= samples; j += 8) {
        v8 a = w[centre] * load8(mid + j);
        for (uint32_t i = 0; i < centre; ++i)
            a += w[i] * (load8(taps[i] + j) + load8(taps[count - 1 - i] + j));
        store8(o + j, a);
    }
    for (; j < samples; ++j) {
        float a = w[centre] * mid[j];
        for (uint32_t i = 0; i < centre; ++i) a += w[i] * (taps[i][j] + taps[count - 1 - i][j]);
        o[j] = a;
    }
}

__attribute__((target_clones("avx2", "default"))) void general_segment(float* o, const float* const* taps,
                                                                       const float* w, uint32_t count,
                                                                       uint32_t samples) {
    uint32_t j = 0;
    for (; j + 8 <= samples; j += 8) {
        v8 a = w[0] * load8(taps[0] + j);
        for (uint32_t i = 1; i < count; ++i) a += w[i] * load8(taps[i] + j);
        store8(o + j, a);
    }
    for (; j < samples; ++j) {
        float a = w[0] * taps[0][j];
        for (uint32_t i = 1; i < count; ++i) a += w[i] * taps[i][j];
        o[j] = a;
    }
}

#pragma GCC diagnostic pop

// Longer kernels than this take the per-sample path; no weight generator of the library comes near.
constexpr uint32_t kMaxSegmentTaps = 512;

enum class Axis { rows, columns };

template <Axis A>
struct Convolve {
    using Args = std::conditional_t<A == Axis::rows, args::ConvolveHorizontal, args::ConvolveVertical>;

    uint32_t width, height;
    BufferView<const float> in;
    BufferView<float> out;
    uint32_t count;
    const float* weights;
    uint32_t centre, after;  // taps before and after the centre tap
    ptrdiff_t step;          // from one tap's sample to the next
    uint32_t length;         // samples along the axis
    bool symmetric;

    // Long segments: a group is 256 samples wide and 16 rows high.
    static constexpr uint32_t max_total_threads_per_threadgroup = 4096;
    static constexpr uint32_t thread_execution_width = 16;

    explicit Convolve(const Arguments& a)
        : width(channel::size_argument(a, Args::width)),
          height(channel::size_argument(a, Args::height)),
          in(channel::plane(a, Args::source, width, height)),
          out(channel::plane(a, Args::destination, width, height)),
          count(channel::size_argument(a, Args::count)),
          weights(a.buffer(Args::weights, count).data),
          centre(count / 2),
          after(count ? count - 1 - count / 2 : 0),
          step(A == Axis::rows ? 1 : ptrdiff_t(width)),
          length(A == Axis::rows ? width : height),
          symmetric(count % 2 == 1) {
        // Every value the functions know clamps; the argument is read so that a missing one shows.
        (void)a.value(Args::edge_mode);
        for (uint32_t i = 0; symmetric && i < centre; ++i) symmetric = weights[i] == weights[count - 1 - i];
    }

    Extent extent() const { return count ? Extent{width, height, 1} : Extent{0, 0, 0}; }

    float interior(const float* first) const {
        if (symmetric) {
            float sum = weights[centre] * first[ptrdiff_t(centre) * step];
            for (uint32_t i = 0; i < centre; ++i)
                sum += weights[i] * (first[ptrdiff_t(i) * step] + first[ptrdiff_t(count - 1 - i) * step]);
            return sum;
        }
        float sum = 0.0f;
        for (uint32_t i = 0; i < count; ++i) sum += weights[i] * first[ptrdiff_t(i) * step];
        return sum;
    }

    // `line` is the first sample of the row or column, `p` the position along it.
    float border(const float* line, uint32_t p) const {
        float sum = 0.0f;
        for (uint32_t i = 0; i < count; ++i) {
            const int64_t q = std::clamp<int64_t>(int64_t(p) + int64_t(i) - int64_t(centre), 0, length - 1);
            sum += weights[i] * line[q * step];
        }
        return sum;
    }

    // Segment `o[0, samples)`: tap(i)[j] is tap i's sample for o[j].
    template <class Tap>
    void segment(const Tap& tap, float* o, uint32_t samples) const {
        const float* taps[kMaxSegmentTaps];
        for (uint32_t i = 0; i < count; ++i) taps[i] = tap(i);
        if (symmetric)
            symmetric_segment(o, taps, weights, centre, count, samples);
        else
            general_segment(o, taps, weights, count, samples);
    }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (count > kMaxSegmentTaps) {
            for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
            return;
        }
        float* o = out.data + size_t(y) * width;
        if constexpr (A == Axis::columns) {
            const auto tap = [&](uint32_t i) {
                const int64_t q =
                    std::clamp<int64_t>(int64_t(y) + int64_t(i) - int64_t(centre), 0, length - 1);
                return in.data + size_t(q) * width + x_begin;
            };
            segment(tap, o + x_begin, x_end - x_begin);
        } else {
            const uint32_t first = std::max(x_begin, centre);
            const uint32_t last = std::min(x_end, width > after ? width - after : 0);
            if (first >= last) {
                for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
                return;
            }
            for (uint32_t x = x_begin; x < first; ++x) (*this)(x, y, z);
            const float* line = in.data + size_t(y) * width + (first - centre);
            segment([&](uint32_t i) { return line + i; }, o + first, last - first);
            for (uint32_t x = last; x < x_end; ++x) (*this)(x, y, z);
        }
    }

    void operator()(uint32_t x, uint32_t y, uint32_t) const {
        const size_t at = size_t(y) * width + x;
        const uint32_t p = A == Axis::rows ? x : y;
        const float* line = A == Axis::rows ? in.data + size_t(y) * width : in.data + x;
        out[at] = p >= centre && p + after < length ? interior(line + ptrdiff_t(p - centre) * step)
                                                    : border(line, p);
    }
};

using ConvolveHorizontal = Convolve<Axis::rows>;
using ConvolveVertical = Convolve<Axis::columns>;
TSLN_ROW_KERNEL(ConvolveHorizontal);
TSLN_ROW_KERNEL(ConvolveVertical);

}  // namespace
