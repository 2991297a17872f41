// Gate weave: the frame as it wanders in the gate, zoomed, turned and shifted about its centre.
//   scale        the sampling step: below 1 the picture is magnified by 1 / scale, so that the
//                moved frame still covers the picture
//   translate_x  horizontal shift, as a fraction of the frame's width (positive moves right)
//   translate_y  vertical shift, as a fraction of the frame's height (positive moves down)
//   angle        rotation in radians about the centre
// The source is read linearly at the moved position of every output texel centre; outside the
// source its edge texels are repeated, so a frame moved without zoom never shows a black border.
#include "metallib/arguments/gate_weave.h"

#include <cmath>
#include <cstring>

#include "metallib/colour.h"
#include "metallib/processor.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

struct GateWeave {
    using Args = args::GateWeave;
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
    // read straight from the source's rows. Hardware converts halves in the processor.
    template <Format In, bool Hardware>
    void float_row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Format out_format = destination.format();
        const size_t out_step = texel_bytes(out_format);
        const auto load = [](const std::byte* p) { return colour::load_float_texel<Hardware>(In, p); };
        const float fy = float(y);
        std::byte* out = destination.texel(x_begin, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x, out += out_step) {
            const float fx = float(x);
            const float2 uv{ux * fx + uy * fy + u0, vx * fx + vy * fy + v0};
            colour::store_float_texel<Hardware>(out_format, out, source.sample_linear_with(uv, load));
        }
    }
#if defined(__x86_64__)
    // Floor in one instruction where the processor has it, and halves converted by it.
    template <Format In>
    __attribute__((target("sse4.1"), flatten)) void float_row_sse41(uint32_t y, uint32_t x_begin,
                                                                    uint32_t x_end, uint32_t z) const {
        float_row<In, false>(y, x_begin, x_end, z);
    }
    template <Format In>
    __attribute__((target("f16c,sse4.1"), flatten)) void float_row_f16c(uint32_t y, uint32_t x_begin,
                                                                        uint32_t x_end, uint32_t z) const {
        float_row<In, true>(y, x_begin, x_end, z);
    }
#else
    template <Format In>
    void float_row_sse41(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        float_row<In, false>(y, x_begin, x_end, z);
    }
    template <Format In>
    void float_row_f16c(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        float_row<In, false>(y, x_begin, x_end, z);
    }
#endif
    template <Format In>
    void float_row_for(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const bool halves = In == Format::RGBA16Float || destination.format() == Format::RGBA16Float;
        if (halves && processor::has_f16c() && processor::has_sse41())
            float_row_f16c<In>(y, x_begin, x_end, z);
        else if (processor::has_sse41())
            float_row_sse41<In>(y, x_begin, x_end, z);
        else
            float_row<In, false>(y, x_begin, x_end, z);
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
