// White balance: temperature moves the picture between blue and amber (red up, blue down), tint
// between green and magenta (green down). The three gains are scaled so that a grey keeps its
// luminance.
#include "metallib/arguments/white_balance.h"

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

// Stops of gain per unit of temperature or tint on each side.
constexpr float kStopsPerUnit = 0.5f;

float3 balance_gains(float temperature, float tint) {
    if (temperature == 0.0f && tint == 0.0f) return {1.0f, 1.0f, 1.0f};
    const float3 g = colour::exp2(
        float3{temperature * kStopsPerUnit, -tint * kStopsPerUnit, -temperature * kStopsPerUnit});
    return g / colour::luminance(g);
}

struct WhiteBalance : colour::PerPixel<WhiteBalance> {
    using Args = args::WhiteBalance;
    Texture source, destination;
    float3 gains;
    bool nothing_to_do;
    explicit WhiteBalance(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          gains(balance_gains(a.value(Args::temperature), a.value(Args::tint))),
          nothing_to_do(a.value(Args::temperature) == 0.0f && a.value(Args::tint) == 0.0f &&
                        colour::same_texture(source, destination)) {}
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }
    float3 map(const float3& c) const { return c * gains; }
};
TSLN_ROW_KERNEL(WhiteBalance);

}  // namespace
