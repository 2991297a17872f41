// False colours: the picture's luminance shown as one of the colours of a table (16 in the plug-in),
// each colour standing for an equal share of the range from black to white. Luminance below 0 takes
// the first colour, from 1 on the last; alpha passes unchanged.
//   color_map    the table: `color_count` red, green, blue triples of floats
//   color_count  how many colours the table holds
#include "metallib/arguments/false_colors.h"

#include <algorithm>
#include <cmath>

#include "metallib/colour.h"
#include "metallib/rows.h"
#include "metallib/texel_rows.h"

using namespace tsln::kl;

namespace {

struct FalseColor {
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
    float4 map(const float4& texel) const {
        return colour::with_rgb(texel, zone(colour::luminance(texel.xyz())));
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(map(source.read_for(destination.extent(), x, y, z)), x, y, z);
    }
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        map_row(source, destination, y, x_begin, x_end, z,
                [this](const float4& t, uint32_t) { return map(t); });
    }
};
TSLN_ROW_KERNEL(FalseColor);

}  // namespace
