// Clipping colours: pixels outside the levels [low, high] are marked. A pixel with any channel above
// `high` has lost its highlight detail and turns red; a pixel whose every channel lies below `low`
// has lost its shadow detail and turns blue. Everything else, and alpha, passes unchanged.
#include "metallib/arguments/clipping_colors.h"

#include <algorithm>

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

constexpr float3 kHighlightMark{1.0f, 0.0f, 0.0f};
constexpr float3 kShadowMark{0.0f, 0.0f, 1.0f};

struct ClippingColors : colour::PerPixel<ClippingColors> {
    using Args = args::ClippingColors;
    Texture source, destination;
    float low, high;

    explicit ClippingColors(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          low(a.value(Args::low)),
          high(a.value(Args::high)) {}

    Extent extent() const { return destination.extent(); }

    float3 map(const float3& c) const {
        const float top = colour::max3(c);
        if (top > high) return kHighlightMark;
        if (top < low) return kShadowMark;
        return c;
    }
};
TSLN_ROW_KERNEL(ClippingColors);

}  // namespace
