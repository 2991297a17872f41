/*
 * Two functions share one argument layout, held in a base struct, and the derived structs add just
 * the name under which each is found.
 */
#pragma once

// The arguments of "kernel_convolve_horizontal" and "kernel_convolve_vertical"
// (metallib/convolution.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

// The pixels come as float buffers rather than textures. A buffer does not carry its dimensions,
// hence the separate width and height, and likewise `count` goes with `weights`. A change here
// reaches both directions at once.
struct Convolve {
    static constexpr BufferArgument<const float> source{0, "source"};
    static constexpr BufferArgument<float> destination{1, "destination"};
    static constexpr ValueArgument<int32_t> width{2, "width"};
    static constexpr ValueArgument<int32_t> height{3, "height"};
    static constexpr BufferArgument<const float> weights{4, "weights"};
    static constexpr ValueArgument<int32_t> count{5, "count"};
    static constexpr ValueArgument<int32_t> edge_mode{6, "edge_mode"};  // a TSLN_EdgeMode
    static constexpr ValueArgument<int32_t> channel{7, "channel"};
    static constexpr auto reflection =
        reflect(source, destination, width, height, weights, count, edge_mode, channel);
};
struct ConvolveHorizontal : Convolve {
    static constexpr const char* name = "kernel_convolve_horizontal";
};
struct ConvolveVertical : Convolve {
    static constexpr const char* name = "kernel_convolve_vertical";
};

}  // namespace tsln::kl::args
