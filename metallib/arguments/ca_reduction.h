/*
 * Two functions' argument layouts are fixed here as compile-time constants, each struct joining a
 * function name to its indices and to the `reflection` list a dispatch has to satisfy. Both read
 * two further textures at 2 and 3 after the source and destination, but these differ in role, so
 * the bindings of one do not suit the other.
 */
#pragma once

// The arguments of "kernel_ca_reduction_overlay" and "kernel_ca_reduction"
// (metallib/ca_reduction.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct CAReductionOverlay {
    static constexpr const char* name = "kernel_ca_reduction_overlay";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument edges{2, "edges"};
    static constexpr TextureArgument blurred{3, "blurred"};
    static constexpr ValueArgument<float> amount{4, "amount"};
    static constexpr ValueArgument<float> reach{5, "reach"};
    static constexpr auto reflection = reflect(source, destination, edges, blurred, amount, reach);
};

// Unlike the overlay, this function takes no plain values: its four arguments are textures, and
// none is left out of `reflection`, so the mask and the average must both be bound.
struct CAReduction {
    static constexpr const char* name = "kernel_ca_reduction";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument mask{2, "mask"};
    static constexpr TextureArgument average{3, "average"};
    static constexpr auto reflection = reflect(source, destination, mask, average);
};

}  // namespace tsln::kl::args
