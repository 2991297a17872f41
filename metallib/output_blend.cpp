// The output blend: the finished picture mixed over the unprocessed frame by the output opacity
// (1 keeps the finished picture, 0 gives back the frame). All four channels are mixed.
#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

struct OutputBlend {
    static constexpr const char* name = "kernel_tamsolen_output_blend";
    // The input frame at index 2 is optional, so it is not among the arguments a dispatch must bind.
    static constexpr TSLN_KL_Argument arguments[] = {
        texture_argument("source", 0), texture_argument("destination", 1), buffer_argument("opacity", 3)};
    Texture source, destination, input;
    float opacity;
    bool nothing_to_do;
    // Without an input frame there is nothing to mix with: the picture passes unchanged.
    explicit OutputBlend(const Arguments& a)
        : source(a.texture(0)),
          destination(a.texture(1)),
          input(a.texture_or_empty(2)),
          opacity(input.get_width() ? a.value<float>(3) : 1.0f),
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
