/*
 * One function's name, indices and required bindings are given as compile-time constants shared by
 * caller and kernel.
 */
#pragma once

// The arguments of "kernel_tamsolen_film_compression" (metallib/film_compression.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct FilmCompression {
    static constexpr const char* name = "kernel_tamsolen_film_compression";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // The four settings from 2 to 5 are all floats, so exchanging two indices would compile and
    // bind the wrong setting without a type error.
    static constexpr ValueArgument<float> impact{2, "impact"};
    static constexpr ValueArgument<float> range{3, "range"};
    static constexpr ValueArgument<float> white_point{4, "white_point"};
    static constexpr ValueArgument<float> color_density{5, "color_density"};
    static constexpr auto reflection =
        reflect(source, destination, impact, range, white_point, color_density);
};

}  // namespace tsln::kl::args
