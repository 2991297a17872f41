// One-dimensional convolutions of a single-channel buffer, along rows and along columns. The tap
// under the sample sits at weights[count / 2]. Inside the buffer the taps read straight from a row
// pointer; symmetric kernels add the two samples of a tap pair before multiplying, which halves the
// multiplications. Only the samples whose taps reach past the border take the clamped path.
#include "metallib/channel_buffer.h"
#include "metallib/edge_mode.h"
#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

enum class Axis { rows, columns };

template <Axis A>
struct Convolve {
    static constexpr const char* name =
        A == Axis::rows ? "kernel_convolve_horizontal" : "kernel_convolve_vertical";
    static constexpr TSLN_KL_Argument arguments[] = {
        buffer_argument("source", 0),    buffer_argument("destination", 1), buffer_argument("width", 2),
        buffer_argument("height", 3),    buffer_argument("weights", 4),     buffer_argument("count", 5),
        buffer_argument("edge_mode", 6), buffer_argument("channel", 7)};

    uint32_t width, height;
    BufferView<const float> in;
    BufferView<float> out;
    uint32_t count;
    const float* weights;
    uint32_t centre, after;  // taps before and after the centre tap
    ptrdiff_t step;          // from one tap's sample to the next
    uint32_t length;         // samples along the axis
    bool symmetric;

    explicit Convolve(const Arguments& a)
        : width(channel::size_argument(a, 2)),
          height(channel::size_argument(a, 3)),
          in(channel::plane<const float>(a, 0, width, height)),
          out(channel::plane<float>(a, 1, width, height)),
          count(channel::size_argument(a, 5)),
          weights(a.buffer<const float>(4, count).data),
          centre(count / 2),
          after(count ? count - 1 - count / 2 : 0),
          step(A == Axis::rows ? 1 : ptrdiff_t(width)),
          length(A == Axis::rows ? width : height),
          symmetric(count % 2 == 1) {
        // Every value the functions know clamps; the argument is read so that a missing one shows.
        (void)a.value<int32_t>(6);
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
TSLN_KERNEL(ConvolveHorizontal);
TSLN_KERNEL(ConvolveVertical);

}  // namespace
