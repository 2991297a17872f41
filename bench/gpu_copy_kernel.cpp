// The benchmark's compute function: one texel in, one texel out.
#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {
struct Copy {
    static constexpr const char* name = "kernel_bench_copy";
    static constexpr TSLN_KL_Argument arguments[] = {texture_argument("source", 0),
                                                     texture_argument("destination", 1)};
    Texture source, destination;
    explicit Copy(const Arguments& a) : source(a.texture(0)), destination(a.texture(1)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(source.read(x, y, z), x, y, z);
    }
};
TSLN_KERNEL(Copy);
}  // namespace

TSLN_KERNEL_LIBRARY()
