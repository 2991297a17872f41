// Clipping colours: pixels outside the levels [low, high] are marked. A pixel with any channel above
// `high` has lost its highlight detail and turns red; a pixel whose every channel lies below `low`
// has lost its shadow detail and turns blue. Everything else, and alpha, passes unchanged.
#include "metallib/arguments/clipping_colors.h"

#include <algorithm>

#include "metallib/colour.h"
#include "metallib/rows.h"
#include "metallib/texel_rows.h"

using namespace tsln::kl;

namespace {

constexpr float3 kHighlightMark{1.0f, 0.0f, 0.0f};
constexpr float3 kShadowMark{0.0f, 0.0f, 1.0f};

struct ClippingColors {
    using Args = args::ClippingColors;
    Texture source, destination;
    float low, high;

    explicit ClippingColors(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          low(a.value(Args::low)),
          high(a.value(Args::high)) {}

    Extent extent() const { return destination.extent(); }

    float4 map(const float4& texel) const {
        const float top = colour::max3(texel.xyz());
        if (top > high) return colour::with_rgb(texel, kHighlightMark);
        if (top < low) return colour::with_rgb(texel, kShadowMark);
        return texel;
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(map(source.read_for(destination.extent(), x, y, z)), x, y, z);
    }
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        map_row(source, destination, y, x_begin, x_end, z,
                [this](const float4& t, uint32_t) { return map(t); });
    }
};
TSLN_ROW_KERNEL(ClippingColors);

}  // namespace
