// The resample compute functions: the source at 0 drawn into the destination at 1 at the
// destination's size, one filter each.
#include "metallib/resample.h"

#include "metallib/arguments/resample.h"
#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

template <Interpolation Filter>
struct Resample {
    using Args = args::Resample;
    Texture source, destination;
    explicit Resample(const Arguments& a)
        : source(a.texture(Args::source)), destination(a.texture(Args::destination)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(sample(Filter, source, extent(), x, y, z), x, y, z);
    }
};

using Bilinear = Resample<Interpolation::bilinear>;
using Bicubic = Resample<Interpolation::bicubic>;
using BoxAverage = Resample<Interpolation::box_average>;
TSLN_KERNEL_AS(Bilinear, "kernel_bilinear");
TSLN_KERNEL_AS(Bicubic, "kernel_bicubic");
TSLN_KERNEL_AS(BoxAverage, "kernel_box_average");

}  // namespace
