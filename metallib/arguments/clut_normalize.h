/*
 * One function's name and argument layout are held as compile-time constants; the flag is listed
 * in `reflection`, so it must be bound even when it is false.
 */
#pragma once

// The arguments of "kernel_tamsolen_clut_normalize" (metallib/clut_normalize.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct ClutNormalize {
    static constexpr const char* name = "kernel_tamsolen_clut_normalize";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<bool> normalize{2, "normalize"};
    static constexpr auto reflection = reflect(source, destination, normalize);
};

}  // namespace tsln::kl::args
