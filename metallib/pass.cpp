// The pass-through: the source at 0 copied into the destination at 1, resampled linearly when
// their sizes differ and converted when their formats do.
#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

struct Pass {
    static constexpr const char* name = "kernel_tamsolen_pass";
    static constexpr TSLN_KL_Argument arguments[] = {texture_argument("source", 0),
                                                     texture_argument("destination", 1)};
    Texture source, destination;
    explicit Pass(const Arguments& a) : source(a.texture(0)), destination(a.texture(1)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(source.read_for(extent(), x, y, z), x, y, z);
    }
};
TSLN_KERNEL(Pass);

}  // namespace
