/*
 * One function's name and argument layout are held as compile-time constants, and `reflection`
 * makes both float settings required alongside the two textures.
 */
#pragma once

// The arguments of "kernel_film_saturation" (metallib/film_saturation.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct FilmSaturation {
    static constexpr const char* name = "kernel_film_saturation";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<float> vibrance{2, "vibrance"};
    static constexpr ValueArgument<float> saturation{3, "saturation"};
    static constexpr auto reflection = reflect(source, destination, vibrance, saturation);
};

}  // namespace tsln::kl::args
