// The film profile's normalisation, run just before the film profile. With `normalize` set the
// colour is brought into the film LUTs' domain, [0, 1]: channels below 0 or not a number become 0,
// and a colour whose brightest channel lies above 1 is scaled down by it, so its hue holds. Without
// it the picture passes as it is (the film profile takes colours outside its domain at the domain's
// edge by itself, and its compression rolls highlights in). Alpha passes unchanged; the function
// reads only the texel it writes.
#include "metallib/arguments/clut_normalize.h"

#include <limits>

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

float finite_positive(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return std::min(v, std::numeric_limits<float>::max());
}

struct ClutNormalize : colour::PerPixel<ClutNormalize> {
    using Args = args::ClutNormalize;
    Texture source, destination;
    bool normalize;

    bool nothing_to_do;

    explicit ClutNormalize(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          normalize(a.value(Args::normalize)),
          nothing_to_do(!normalize && colour::same_texture(source, destination)) {}
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }

    float3 map(const float3& c) const {
        if (!normalize) return c;
        const float3 v{finite_positive(c.x), finite_positive(c.y), finite_positive(c.z)};
        const float top = colour::max3(v);
        return top > 1.0f ? v * (1.0f / top) : v;
    }
};
TSLN_ROW_KERNEL(ClutNormalize);

}  // namespace
