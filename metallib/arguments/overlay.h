#pragma once

// The arguments of "kernel_overlay_image" (metallib/overlay.cpp).

#include "metallib/argument_table.h"
#include "metallib/vector.h"

namespace tsln::kl::args {

struct OverlayImage {
    static constexpr const char* name = "kernel_overlay_image";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument overlay{2, "overlay"};
    static constexpr ValueArgument<float> opacity{3, "opacity"};
    static constexpr ValueArgument<bool> premultiplied{4, "premultiplied"};
    static constexpr ValueArgument<bool> use_alpha{5, "use_alpha"};
    static constexpr ValueArgument<float2> offset{6, "offset"};  // in texels
    // The overlay and its settings are bound only with an overlay: a dispatch need not bind them.
    static constexpr auto reflection = reflect(source, destination);
};

}  // namespace tsln::kl::args
