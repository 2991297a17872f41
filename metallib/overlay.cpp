// An overlay image laid over the frame. The overlay arrives already fitted; `offset` is where its
// first texel lies in the frame. Outside it the frame passes through.
//   param   the overlay's opacity
//   flag1   the overlay's colour is premultiplied by its alpha
//   flag2   the overlay's alpha takes part (else the overlay is opaque wherever it lies)
#include <cmath>

#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

struct OverlayImage {
    static constexpr const char* name = "kernel_overlay_image";
    static constexpr TSLN_KL_Argument arguments[] = {
        texture_argument("source", 0), texture_argument("destination", 1),  texture_argument("overlay", 2),
        buffer_argument("opacity", 3), buffer_argument("premultiplied", 4), buffer_argument("use_alpha", 5),
        buffer_argument("offset", 6)};
    Texture source, destination, overlay;
    float opacity;
    bool premultiplied, use_alpha;
    float2 offset;

    explicit OverlayImage(const Arguments& a)
        : source(a.texture(0)),
          destination(a.texture(1)),
          overlay(a.texture(2)),
          opacity(a.value<float>(3)),
          premultiplied(a.value<bool>(4)),
          use_alpha(a.value<bool>(5)),
          offset(a.value<float2>(6)) {}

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
