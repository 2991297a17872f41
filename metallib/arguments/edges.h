#pragma once

// The arguments of "kernel_derivative_edges" and "kernel_saturation_average" (metallib/edges.cpp).

#include "metallib/argument_table.h"
#include "metallib/arguments/morphology.h"

namespace tsln::kl::args {

struct DerivativeEdges {
    static constexpr const char* name = "kernel_derivative_edges";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<float> edge_width{2, "edge_width"};
    static constexpr ValueArgument<float> edge_strength{3, "edge_strength"};
    static constexpr auto reflection = reflect(source, destination, edge_width, edge_strength);
};

// Run by the morphology framework, so it takes the morphology functions' arguments.
struct SaturationAverage : Morphology {
    static constexpr const char* name = "kernel_saturation_average";
};

}  // namespace tsln::kl::args
