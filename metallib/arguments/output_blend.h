#pragma once

// The arguments of "kernel_tamsolen_output_blend" (metallib/output_blend.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct OutputBlend {
    static constexpr const char* name = "kernel_tamsolen_output_blend";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // Optional, so it is not among the arguments a dispatch must bind.
    static constexpr TextureArgument input{2, "input"};
    static constexpr ValueArgument<float> opacity{3, "opacity"};
    static constexpr auto reflection = reflect(source, destination, opacity);
};

}  // namespace tsln::kl::args
