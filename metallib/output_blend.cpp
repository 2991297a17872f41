// The output blend: the finished picture mixed over the unprocessed frame by the output opacity
// (1 keeps the finished picture, 0 gives back the frame). All four channels are mixed.
#include "metallib/arguments/output_blend.h"

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

struct OutputBlend {
    using Args = args::OutputBlend;
    Texture source, destination, input;
    float opacity;
    bool nothing_to_do;
    // Without an input frame there is nothing to mix with: the picture passes unchanged.
    explicit OutputBlend(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          input(a.texture_or_empty(Args::input)),
          opacity(input.get_width() ? a.value(Args::opacity) : 1.0f),
          nothing_to_do(opacity == 1.0f && colour::same_texture(source, destination)) {}
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const float4 picture = source.read_for(destination.extent(), x, y, z);
        if (opacity == 1.0f) return destination.write(picture, x, y, z);
        destination.write(mix(input.read_for(destination.extent(), x, y, z), picture, opacity), x, y, z);
    }
};
TSLN_KERNEL(OutputBlend);

}  // namespace
