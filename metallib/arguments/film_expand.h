/*
 * One function's layout is fixed as compile-time constants: two textures, three floats and an
 * integer mode, none of them optional.
 */
#pragma once

// The arguments of "kernel_film_expand" (metallib/film_expand.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct FilmExpand {
    static constexpr const char* name = "kernel_film_expand";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<float> blacks{2, "blacks"};
    static constexpr ValueArgument<float> whites{3, "whites"};
    static constexpr ValueArgument<float> impact{4, "impact"};
    // An integer selector rather than a flag, so it is bound as an int32_t, unlike the floats
    // before it.
    static constexpr ValueArgument<int32_t> mode{5, "mode"};  // 1: by luminance
    static constexpr auto reflection = reflect(source, destination, blacks, whites, impact, mode);
};

}  // namespace tsln::kl::args
