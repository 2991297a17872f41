// The pass-through: the source at 0 copied into the destination at 1, resampled linearly when
// their sizes differ and converted when their formats do.
#include "metallib/arguments/pass.h"

#include <cstring>

#include "metallib/rows.h"
#include "metallib/stream_copy.h"

using namespace tsln::kl;

namespace {

struct Pass {
    using Args = args::Pass;
    Texture source, destination;
    explicit Pass(const Arguments& a)
        : source(a.texture(Args::source)), destination(a.texture(Args::destination)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(source.read_for(extent(), x, y, z), x, y, z);
    }
    // Float texels of equal sizes make the row one block of bytes; other formats round-trip
    // through floats, which need not give back their bytes.
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (source.extent() == destination.extent() && source.format() == Format::RGBA32Float &&
            destination.format() == Format::RGBA32Float) {
            const std::byte* from = source.texel(x_begin, y, z);
            std::byte* to = destination.texel(x_begin, y, z);
            if (from != to) stream_copy(to, from, size_t(x_end - x_begin) * sizeof(float4));
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};
TSLN_ROW_KERNEL(Pass);

}  // namespace
