// An overlay image laid over the frame. The overlay arrives already fitted; `offset` is where its
// first texel lies in the frame. Outside it the frame passes through.
//   param   the overlay's opacity
//   flag1   the overlay's colour is premultiplied by its alpha
//   flag2   the overlay's alpha takes part (else the overlay is opaque wherever it lies)
#include "metallib/arguments/overlay.h"

#include <cmath>

#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

struct OverlayImage {
    using Args = args::OverlayImage;
    Texture source, destination, overlay;
    float opacity;
    bool premultiplied, use_alpha;
    float2 offset;

    explicit OverlayImage(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          overlay(a.texture(Args::overlay)),
          opacity(a.value(Args::opacity)),
          premultiplied(a.value(Args::premultiplied)),
          use_alpha(a.value(Args::use_alpha)),
          offset(a.value(Args::offset)) {}

    Extent extent() const { return destination.extent(); }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        float4 v = source.read_for(extent(), x, y, z);
        const float fx = std::floor(float(x) - offset.x), fy = std::floor(float(y) - offset.y);
        if (fx >= 0.0f && fy >= 0.0f && fx < float(overlay.get_width()) && fy < float(overlay.get_height())) {
            const float4 o = overlay.read(uint32_t(fx), uint32_t(fy));
            const float alpha = (use_alpha ? o.w : 1.0f) * opacity;
            const float colour = premultiplied ? opacity : alpha;
            v.x = v.x * (1.0f - alpha) + o.x * colour;
            v.y = v.y * (1.0f - alpha) + o.y * colour;
            v.z = v.z * (1.0f - alpha) + o.z * colour;
        }
        destination.write(v, x, y, z);
    }
};
TSLN_KERNEL(OverlayImage);

}  // namespace
