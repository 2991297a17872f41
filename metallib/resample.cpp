// The resample compute functions: the source at 0 drawn into the destination at 1 at the
// destination's size, one filter each.
#include "metallib/resample.h"

#include "metallib/arguments/resample.h"
#include "metallib/colour.h"
#include "metallib/rows.h"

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

    // The bilinear filter's row form, for 2D frames of 32-bit or 16-bit floats of different sizes:
    // the same linear sample at the same positions, its texels read without the format's dispatch
    // (halves converted in hardware where the processor can), so both forms give the same bits.
    template <bool Hardware>
    void linear_row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Format in = source.format(), out = destination.format();
        const size_t out_step = texel_bytes(out);
        const Extent grid = extent();
        const float v = (float(y) + 0.5f) / float(grid.height);
        const auto load = [in](const std::byte* p) { return colour::load_float_texel<Hardware>(in, p); };
        std::byte* o = destination.texel(x_begin, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x, o += out_step) {
            const float u = (float(x) + 0.5f) / float(grid.width);
            colour::store_float_texel<Hardware>(out, o, source.sample_linear_with(float2{u, v}, load));
        }
    }
#if defined(__x86_64__)
    __attribute__((target("f16c"), flatten)) void linear_row_f16c(uint32_t y, uint32_t x_begin,
                                                                  uint32_t x_end, uint32_t z) const {
        linear_row<true>(y, x_begin, x_end, z);
    }
#else
    void linear_row_f16c(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        linear_row<false>(y, x_begin, x_end, z);
    }
#endif

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const
        requires(Filter == Interpolation::bilinear) {
        if (source.extent() != extent() && source.get_height() > 1 && source.get_depth() == 1 &&
            destination.get_depth() == 1 && colour::is_float_format(source.format()) &&
            colour::is_float_format(destination.format())) {
            if (processor::has_f16c())
                linear_row_f16c(y, x_begin, x_end, z);
            else
                linear_row<false>(y, x_begin, x_end, z);
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};

using Bilinear = Resample<Interpolation::bilinear>;
using Bicubic = Resample<Interpolation::bicubic>;
using BoxAverage = Resample<Interpolation::box_average>;
TSLN_KERNEL_AS(Bilinear, "kernel_bilinear");
TSLN_KERNEL_AS(Bicubic, "kernel_bicubic");
TSLN_KERNEL_AS(BoxAverage, "kernel_box_average");

}  // namespace
