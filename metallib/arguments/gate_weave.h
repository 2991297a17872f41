/*
 * One function's layout is fixed at compile time: two textures followed by the four floats of a
 * geometric transform.
 */
#pragma once

// The arguments of "kernel_gate_weave" (metallib/gate_weave.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct GateWeave {
    static constexpr const char* name = "kernel_gate_weave";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<float> scale{2, "scale"};
    // The shift is two separate floats, not one float2 as in the overlay's `offset`, so each axis
    // is bound at its own index.
    static constexpr ValueArgument<float> translate_x{3, "translate_x"};
    static constexpr ValueArgument<float> translate_y{4, "translate_y"};
    static constexpr ValueArgument<float> angle{5, "angle"};
    static constexpr auto reflection = reflect(source, destination, scale, translate_x, translate_y, angle);
};

}  // namespace tsln::kl::args
