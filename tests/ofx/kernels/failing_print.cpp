// The print of a kernel library in which the print rejects its arguments: both functions read
// four floats at index 2, where the print pass binds one value or a texture, so every dispatch of
// the print fails while it runs. Every other function of the library is the installed one.
#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

template <int Which>
struct RejectingPrint {
    struct Args {
        static constexpr TextureArgument source{0, "source"};
        static constexpr TextureArgument destination{1, "destination"};
        static constexpr ValueArgument<float4> wanted{2, "wanted"};
        static constexpr auto reflection = reflect(source, destination);
    };
    Texture destination;
    explicit RejectingPrint(const Arguments& a) : destination(a.texture(Args::destination)) {
        (void)a.value(Args::wanted);
    }
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t, uint32_t, uint32_t) const {}
};

using RejectingBake = RejectingPrint<0>;
using RejectingApply = RejectingPrint<1>;
TSLN_KERNEL_AS(RejectingBake, "kernel_film_print_lut");
TSLN_KERNEL_AS(RejectingApply, "kernel_film_print");

}  // namespace
