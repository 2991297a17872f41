/*
 * One function's layout is fixed at compile time: two textures, two float buffers and two plain
 * values, all required by `reflection`.
 */
#pragma once

// The arguments of "kernel_convolve2_line" (metallib/fast_blur.cpp).

#include "metallib/argument_table.h"
#include "metallib/vector.h"

namespace tsln::kl::args {

struct Convolve2Line {
    static constexpr const char* name = "kernel_convolve2_line";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr BufferArgument<const float> weights{2, "weights"};
    static constexpr BufferArgument<const float> offsets{3, "offsets"};
    // A single count serves both buffers, so `weights` and `offsets` run in parallel and have to
    // be of matching length.
    static constexpr ValueArgument<int32_t> count{4, "count"};
    static constexpr ValueArgument<float2> direction{5, "direction"};
    static constexpr auto reflection = reflect(source, destination, weights, offsets, count, direction);
};

}  // namespace tsln::kl::args
