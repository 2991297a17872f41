#pragma once

// The arguments of "kernel_blend" (metallib/blend.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct Blend {
    static constexpr const char* name = "kernel_blend";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument overlay{2, "overlay"};
    static constexpr ValueArgument<bool> has_mask{3, "has_mask"};
    static constexpr ValueArgument<float> opacity{4, "opacity"};
    static constexpr ValueArgument<int32_t> mode{5, "mode"};  // a TSLN_BlendingMode
    static constexpr ValueArgument<int32_t> interpolation{6, "interpolation"};
    static constexpr TextureArgument mask{7, "mask"};
    static constexpr auto reflection =
        reflect(source, destination, overlay, has_mask, opacity, mode, interpolation, mask);
};

}  // namespace tsln::kl::args
