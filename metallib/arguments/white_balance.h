/*
 * Puts two textures in slots 0 and 1 and two float settings in slots 2 and 3, then gathers all
 * four into one reflection built at compile time.
 */
#pragma once

// The arguments of "kernel_white_balance" (metallib/white_balance.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct WhiteBalance {
    static constexpr const char* name = "kernel_white_balance";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<float> temperature{2, "temperature"};
    static constexpr ValueArgument<float> tint{3, "tint"};
    static constexpr auto reflection = reflect(source, destination, temperature, tint);
};

}  // namespace tsln::kl::args
