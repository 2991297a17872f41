#pragma once

// The arguments of "kernel_tamsolen_film_profile" (metallib/film_profile.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct FilmProfile {
    static constexpr const char* name = "kernel_tamsolen_film_profile";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // The film LUT file's LUTs, 3D, applied in this order. Each is optional (a file may hold fewer
    // than three), so none is among the arguments a dispatch must bind.
    static constexpr TextureArgument first_lut{2, "first_lut"};
    static constexpr TextureArgument second_lut{3, "second_lut"};
    static constexpr TextureArgument third_lut{4, "third_lut"};
    static constexpr ValueArgument<float> profile_impact{5, "profile_impact"};
    static constexpr ValueArgument<float> iso_index{6, "iso_index"};    // push (+) or pull (−), in stops
    static constexpr ValueArgument<float> iso_weight{7, "iso_weight"};  // exp(−2 × iso_index²)
    static constexpr ValueArgument<bool> compression_enabled{8, "compression_enabled"};
    static constexpr ValueArgument<float> compression_impact{9, "compression_impact"};
    static constexpr ValueArgument<bool> compensate_paper{10, "compensate_paper"};
    static constexpr auto reflection = reflect(source, destination, profile_impact, iso_index, iso_weight,
                                               compression_enabled, compression_impact, compensate_paper);
};

}  // namespace tsln::kl::args
