// An overlay image laid over the frame. The overlay arrives already fitted; `offset` is where its
// first texel lies in the frame. Outside it the frame passes through.
//   param   the overlay's opacity
//   flag1   the overlay's colour is premultiplied by its alpha; it is then laid over with its alpha
//   flag2   a straight (not premultiplied) overlay's alpha takes part; else it covers the frame
//           wholly wherever it is not transparent
// Without an overlay bound there is nothing to lay over: the frame passes through, and the overlay's
// own arguments (from index 3) are not read, since nothing binds them then.
#include "metallib/arguments/overlay.h"

#include <cmath>

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

struct OverlayImage : colour::PerPixel<OverlayImage> {
    using Args = args::OverlayImage;
    Texture source, destination, overlay;
    bool has_overlay;
    float opacity = 0.0f;
    bool premultiplied = false, use_alpha = false;
    float2 offset{};

    explicit OverlayImage(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          overlay(a.texture_or_empty(Args::overlay)),
          has_overlay(a.has_texture(Args::overlay)) {
        if (!has_overlay) return;
        opacity = a.value(Args::opacity);
        premultiplied = a.value(Args::premultiplied);
        use_alpha = a.value(Args::use_alpha);
        offset = a.value(Args::offset);
    }

    // Run in place without an overlay, there is nothing to write.
    Extent extent() const {
        if (!has_overlay && source.extent() == destination.extent() &&
            source.format() == destination.format() && source.texel(0) == destination.texel(0))
            return {0, 0, 0};
        return destination.extent();
    }

    float3 map(float3 v, uint32_t x, uint32_t y) const {
        if (!has_overlay) return v;
        const float fx = std::floor(float(x) - offset.x), fy = std::floor(float(y) - offset.y);
        if (fx >= 0.0f && fy >= 0.0f && fx < float(overlay.get_width()) && fy < float(overlay.get_height())) {
            const float4 o = overlay.read(uint32_t(fx), uint32_t(fy));
            const float coverage = premultiplied || use_alpha ? o.w : (o.w > 0.0f ? 1.0f : 0.0f);
            const float alpha = coverage * opacity;
            const float colour = premultiplied ? opacity : alpha;
            v.x = v.x * (1.0f - alpha) + o.x * colour;
            v.y = v.y * (1.0f - alpha) + o.y * colour;
            v.z = v.z * (1.0f - alpha) + o.z * colour;
        }
        return v;
    }
};
TSLN_ROW_KERNEL(OverlayImage);

}  // namespace
