#pragma once

// The arguments of "kernel_falseColor" (metallib/false_colors.cpp).

#include <cstdint>

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct FalseColor {
    static constexpr const char* name = "kernel_falseColor";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // `color_count` red, green, blue triples of floats.
    static constexpr BufferArgument<const float> color_map{2, "color_map"};
    static constexpr ValueArgument<int32_t> color_count{3, "color_count"};
    static constexpr auto reflection = reflect(source, destination, color_map, color_count);
};

}  // namespace tsln::kl::args
