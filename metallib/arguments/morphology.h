/*
 * One argument layout is shared by two functions through a base struct, the derived structs adding
 * just their names.
 */
#pragma once

// The arguments of "kernel_dilate" and "kernel_erode" (metallib/morphology.cpp).

#include "metallib/argument_table.h"
#include "metallib/vector.h"

namespace tsln::kl::args {

// SaturationAverage in edges.h derives from this too, so a changed index or type affects that
// function as well.
struct Morphology {
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<int32_t> size{2, "size"};
    static constexpr ValueArgument<int2> direction{3, "direction"};
    static constexpr auto reflection = reflect(source, destination, size, direction);
};
struct Dilate : Morphology {
    static constexpr const char* name = "kernel_dilate";
};
struct Erode : Morphology {
    static constexpr const char* name = "kernel_erode";
};

}  // namespace tsln::kl::args
