#pragma once

// The arguments of "kernel_scan_grain" (metallib/scan_grain.cpp): a digital grain drawn straight
// into the picture, in place.

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct ScanGrain {
    static constexpr const char* name = "kernel_scan_grain";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // The grain size in texels of the destination.
    static constexpr ValueArgument<float> scale{2, "scale"};
    // Half the zone response of the amount; the zones' responses as the analogue resampler's.
    static constexpr ValueArgument<float> amount{3, "amount"};
    static constexpr ValueArgument<float> shadows{4, "shadows"};
    static constexpr ValueArgument<float> midtones{5, "midtones"};
    static constexpr ValueArgument<float> highlights{6, "highlights"};
    // The clusters' size in grains.
    static constexpr ValueArgument<float> cluster_size{7, "cluster_size"};
    // Octaves of grain detail, each half the size of the one before (1 to 4).
    static constexpr ValueArgument<int32_t> layers{8, "layers"};
    static constexpr ValueArgument<float> color{9, "color"};
    static constexpr ValueArgument<float> rotation{10, "rotation"};
    static constexpr ValueArgument<float> seed{11, "seed"};
    static constexpr auto reflection = reflect(source, destination, scale, amount, shadows, midtones,
                                               highlights, cluster_size, layers, color, rotation, seed);
};

}  // namespace tsln::kl::args
