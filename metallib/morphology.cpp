// Dilation and erosion, one axis per dispatch: each texel becomes the per-channel maximum
// (dilate) or minimum (erode) of the `size` texels on each side of it along the direction, so a
// row pass followed by a column pass applies a (2 size + 1)-square structuring element. Texels
// beyond the edge are left out, which for a maximum or minimum is the same as clamping.
#include "metallib/arguments/morphology.h"

#include <algorithm>

#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

struct Maximum {
    float4 operator()(const float4& a, const float4& b) const { return max(a, b); }
};
struct Minimum {
    float4 operator()(const float4& a, const float4& b) const { return min(a, b); }
};

template <class Combine>
struct Morphology {
    using Args = args::Morphology;
    Texture source, destination;
    int32_t size;
    int2 direction;
    explicit Morphology(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          size(std::max(a.value(Args::size), 0)),
          direction(a.value(Args::direction)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = extent();
        float4 result = source.read_for(grid, x, y, z);
        for (int32_t step = 1; step <= size; ++step) {
            for (int32_t sign : {-1, 1}) {
                const int64_t px = int64_t(x) + int64_t(direction.x) * step * sign;
                const int64_t py = int64_t(y) + int64_t(direction.y) * step * sign;
                if (px < 0 || py < 0 || px >= grid.width || py >= grid.height) continue;
                result = Combine{}(result, source.read_for(grid, uint32_t(px), uint32_t(py), z));
            }
        }
        destination.write(result, x, y, z);
    }
};

using Dilate = Morphology<Maximum>;
using Erode = Morphology<Minimum>;
TSLN_KERNEL_AS(Dilate, "kernel_dilate");
TSLN_KERNEL_AS(Erode, "kernel_erode");

}  // namespace
