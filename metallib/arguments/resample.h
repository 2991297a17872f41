/*
 * Keeps one texture table, source in slot 0 and destination in slot 1, in a base struct that the
 * three kernel structs inherit, each adding only its own name.
 */
#pragma once

// The arguments of "kernel_bilinear", "kernel_bicubic" and "kernel_box_average"
// (metallib/resample.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

// Has no `name` itself, so code that needs one must take a derived struct.
struct Resample {
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr auto reflection = reflect(source, destination);
};
struct Bilinear : Resample {
    static constexpr const char* name = "kernel_bilinear";
};
struct Bicubic : Resample {
    static constexpr const char* name = "kernel_bicubic";
};
struct BoxAverage : Resample {
    static constexpr const char* name = "kernel_box_average";
};

}  // namespace tsln::kl::args
