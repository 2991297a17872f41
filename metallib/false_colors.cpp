// False colours: the picture's luminance shown as one of the colours of a table (16 in the plug-in),
// each colour standing for an equal share of the range from black to white. Luminance below 0 takes
// the first colour, from 1 on the last; alpha passes unchanged.
//   color_map    the table: `color_count` red, green, blue triples of floats
//   color_count  how many colours the table holds
#include "metallib/arguments/false_colors.h"

#include <algorithm>
#include <cmath>

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

struct FalseColor : colour::PerPixel<FalseColor> {
    using Args = args::FalseColor;
    Texture source, destination;
    int32_t count;
    BufferView<const float> table;

    explicit FalseColor(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          count(std::max(a.value(Args::color_count), 0)),
          table(a.buffer(Args::color_map, size_t(count) * 3)) {}

    // An empty table has no colour to show: nothing is written.
    Extent extent() const { return count ? destination.extent() : Extent{0, 0, 0}; }

    // The colour of luminance l; NaN counts as black.
    float3 zone(float l) const {
        const float scaled = l * float(count);
        const int32_t i = scaled > 0.0f ? std::min(int32_t(std::min(scaled, float(count))), count - 1) : 0;
        const float* c = &table[size_t(i) * 3];
        return {c[0], c[1], c[2]};
    }
    float3 map(const float3& c) const { return zone(colour::luminance(c)); }
};
TSLN_ROW_KERNEL(FalseColor);

}  // namespace
