/*
 * One function's layout is described at compile time: two textures, then two floats, all listed in
 * `reflection` and so required.
 */
#pragma once

// The arguments of "kernel_clipping_colors" (metallib/clipping_colors.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct ClippingColors {
    static constexpr const char* name = "kernel_clipping_colors";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // Both limits are floats at neighbouring indices, so swapping them still compiles.
    static constexpr ValueArgument<float> low{2, "low"};
    static constexpr ValueArgument<float> high{3, "high"};
    static constexpr auto reflection = reflect(source, destination, low, high);
};

}  // namespace tsln::kl::args
