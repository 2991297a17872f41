/*
 * The layout of one function with two textures and ten plain values is fixed here as compile-time
 * constants. All twelve are in `reflection`, so a dispatch has to bind even those settings it
 * leaves neutral.
 */
#pragma once

// The arguments of "kernel_color_head" (metallib/color_head.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct ColorHead {
    static constexpr const char* name = "kernel_color_head";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // From here to index 10 the values are floats in a row, so the type does not catch a mix-up
    // between them; the index and the name alone tell them apart.
    static constexpr ValueArgument<float> yellow{2, "yellow"};
    static constexpr ValueArgument<float> magenta{3, "magenta"};
    static constexpr ValueArgument<float> cyan{4, "cyan"};
    static constexpr ValueArgument<float> strength{5, "strength"};
    static constexpr ValueArgument<float> preserve_exposure{6, "preserve_exposure"};
    static constexpr ValueArgument<float> shadows{7, "shadows"};
    static constexpr ValueArgument<float> midtones{8, "midtones"};
    static constexpr ValueArgument<float> highlights{9, "highlights"};
    static constexpr ValueArgument<float> opacity{10, "opacity"};
    // An int32_t, unlike the bool flags of other functions here, so the caller has to supply a
    // four-byte integer.
    static constexpr ValueArgument<int32_t> preserve_density{11, "preserve_density"};  // 0: free
    static constexpr auto reflection =
        reflect(source, destination, yellow, magenta, cyan, strength, preserve_exposure, shadows, midtones,
                highlights, opacity, preserve_density);
};

}  // namespace tsln::kl::args
