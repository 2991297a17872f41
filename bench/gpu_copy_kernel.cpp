// The benchmark's compute function: one texel in, one texel out.
#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {
struct Copy {
    struct Args {
        // The benchmark asks for the function by this string, so the two must change together.
        static constexpr const char* name = "kernel_bench_copy";
        static constexpr TextureArgument source{0, "source"};
        static constexpr TextureArgument destination{1, "destination"};
        static constexpr auto reflection = reflect(source, destination);
    };
    Texture source, destination;
    explicit Copy(const Arguments& a)
        : source(a.texture(Args::source)), destination(a.texture(Args::destination)) {}
    // The destination's size sets the range of coordinates, and the source is read at those same
    // coordinates, so both textures should have equal sizes.
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(source.read(x, y, z), x, y, z);
    }
};
TSLN_KERNEL(Copy);
}  // namespace

TSLN_KERNEL_LIBRARY()
