/*
 * Describes two textures and six values in slots 0 to 7, each tied to a type and a name, and
 * gathers them in slot order into one compile-time reflection.
 */
#pragma once

// The arguments of "kernel_vignette" (metallib/vignette.cpp).

#include "metallib/argument_table.h"
#include "metallib/vector.h"

namespace tsln::kl::args {

struct Vignette {
    static constexpr const char* name = "kernel_vignette";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<float2> centre{2, "centre"};  // in texture coordinates
    static constexpr ValueArgument<float> inner{3, "inner"};
    static constexpr ValueArgument<float> outer{4, "outer"};
    static constexpr ValueArgument<float> exposure{5, "exposure"};
    static constexpr ValueArgument<float> ratio{6, "ratio"};
    static constexpr ValueArgument<float> opacity{7, "opacity"};
    // An argument added above must be listed here as well, since the reflection is built from just
    // what is passed.
    static constexpr auto reflection =
        reflect(source, destination, centre, inner, outer, exposure, ratio, opacity);
};

}  // namespace tsln::kl::args
