// The halation and bloom mixer: the source with the halation pass's picture and the bloom pass's
// glow, each made from the same source. The halation layer is the halation pass's finished picture
// and replaces the source; the bloom layer is the bloom pass's glow alone (its mask view) and is
// added. A layer whose effect is off is never read. A mask view asked for by the page of an effect
// that is on shows that effect's mask alone: the bloom glow, and the light the halation added
// (the halation picture less the source); asked for by both pages, the two together.
#include "metallib/arguments/halation_bloom_mixer.h"

#include <algorithm>

#include "metallib/colour.h"
#include "metallib/layer_rows.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

struct HalationBloomMixer {
    using Args = args::HalationBloomMixer;
    Texture source, destination, bloom, halation;
    bool bloom_on, halation_on, bloom_view, halation_view, preview;

    explicit HalationBloomMixer(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          bloom_on(a.value(Args::bloom_enabled) && a.has_texture(Args::bloom_layer)),
          halation_on(a.value(Args::halation_enabled) && a.has_texture(Args::halation_layer)),
          bloom_view(bloom_on && a.value(Args::bloom_mask_view)),
          halation_view(halation_on && a.value(Args::halation_mask_view)),
          preview(bloom_view || halation_view) {
        if (bloom_on) bloom = a.texture(Args::bloom_layer);
        if (halation_on) halation = a.texture(Args::halation_layer);
    }
    // With neither effect on and run in place, there is nothing to write.
    Extent extent() const {
        if (!bloom_on && !halation_on && colour::same_texture(source, destination)) return {0, 0, 0};
        return destination.extent();
    }

    float4 mixed(const float4& c, const float4& b, const float4& h) const {
        if (preview) {
            float3 m{};
            if (bloom_view) m += b.xyz();
            if (halation_view) {
                const float3 d = h.xyz() - c.xyz();
                m += float3{std::max(d.x, 0.0f), std::max(d.y, 0.0f), std::max(d.z, 0.0f)};
            }
            return colour::with_rgb(c, m);
        }
        float3 rgb = halation_on ? h.xyz() : c.xyz();
        if (bloom_on) rgb += b.xyz();
        return colour::with_rgb(c, rgb);
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = destination.extent();
        const float4 c = source.read_for(grid, x, y, z);
        const float4 b = bloom_on ? bloom.read_for(grid, x, y, z) : float4{};
        const float4 h = halation_on ? halation.read_for(grid, x, y, z) : float4{};
        destination.write(mixed(c, b, h), x, y, z);
    }
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const Extent grid = destination.extent();
        const RowReader c(source, grid, y, z);
        const RowWriter out(destination, y, z);
        // A layer that is off gets a reader of the source, never of its own texture.
        const RowReader b(bloom_on ? bloom : source, grid, y, z);
        const RowReader h(halation_on ? halation : source, grid, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x)
            out(x, mixed(c(x), bloom_on ? b(x) : float4{}, halation_on ? h(x) : float4{}));
    }
};
TSLN_ROW_KERNEL(HalationBloomMixer);

}  // namespace
