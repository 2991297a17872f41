#pragma once

// The arguments of "kernel_color_checker" (metallib/color_checker.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct ColorChecker {
    static constexpr const char* name = "kernel_color_checker";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // rows × columns patches, row by row, each L*, a*, b* as three floats.
    static constexpr BufferArgument<const float> colours{2, "colours"};
    static constexpr ValueArgument<int32_t> rows{3, "rows"};
    static constexpr ValueArgument<int32_t> columns{4, "columns"};
    static constexpr auto reflection = reflect(source, destination, colours, rows, columns);
};

}  // namespace tsln::kl::args
