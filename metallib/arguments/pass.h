/*
 * Binds two textures to slots 0 and 1 and gathers them into a reflection that is built at compile
 * time.
 */
#pragma once

// The arguments of "kernel_tamsolen_pass" (metallib/pass.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct Pass {
    static constexpr const char* name = "kernel_tamsolen_pass";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr auto reflection = reflect(source, destination);
};

}  // namespace tsln::kl::args
