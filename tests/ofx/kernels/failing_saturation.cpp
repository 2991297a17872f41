// The saturation of a kernel library in which the print saturation rejects its arguments: it reads
// four floats at index 2, where the saturation pass binds one, so every dispatch of it fails while
// it runs, after the print has run. Every other function of the library is the installed one.
#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

struct RejectingSaturation {
    struct Args {
        static constexpr TextureArgument source{0, "source"};
        static constexpr TextureArgument destination{1, "destination"};
        static constexpr ValueArgument<float4> wanted{2, "wanted"};
        static constexpr auto reflection = reflect(source, destination);
    };
    Texture destination;
    explicit RejectingSaturation(const Arguments& a) : destination(a.texture(Args::destination)) {
        (void)a.value(Args::wanted);
    }
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t, uint32_t, uint32_t) const {}
};

TSLN_KERNEL_AS(RejectingSaturation, "kernel_film_saturation");

}  // namespace
