#pragma once

// The arguments of "kernel_film_print_lut" and "kernel_film_print" (metallib/film_print.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

// The bake of the print LUT over the identity lattice.
struct FilmPrintLut {
    static constexpr const char* name = "kernel_film_print_lut";
    static constexpr TextureArgument identity{0, "identity"};
    static constexpr TextureArgument print_lut{1, "print_lut"};
    static constexpr ValueArgument<float> exposure{2, "exposure"};
    static constexpr ValueArgument<bool> film_emulation{3, "film_emulation"};
    static constexpr ValueArgument<float> tonal_contrast{4, "tonal_contrast"};
    static constexpr ValueArgument<float> print_density{5, "print_density"};
    static constexpr ValueArgument<float> color_density{6, "color_density"};
    static constexpr ValueArgument<int32_t> print_model{7, "print_model"};
    static constexpr auto reflection = reflect(identity, print_lut, exposure, film_emulation, tonal_contrast,
                                               print_density, color_density, print_model);
};

// The print of every pixel through the baked LUT.
struct FilmPrint {
    static constexpr const char* name = "kernel_film_print";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument print_lut{2, "print_lut"};
    static constexpr ValueArgument<float> strength{3, "strength"};
    // Optional (without it the limiter is off), so it is not among the arguments a dispatch must
    // bind: the LUT ends at the top of its domain, and the limiter holds what lies beyond at paper
    // white.
    static constexpr ValueArgument<bool> range_limiter{4, "range_limiter"};
    static constexpr auto reflection = reflect(source, destination, print_lut, strength);
};

}  // namespace tsln::kl::args
