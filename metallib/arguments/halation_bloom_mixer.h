#pragma once

// The arguments of "kernel_halation_bloom_mixer" (metallib/halation_bloom_mixer.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct HalationBloomMixer {
    static constexpr const char* name = "kernel_halation_bloom_mixer";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // A layer whose effect is off is neither made nor read, so neither layer is among the arguments
    // a dispatch must bind.
    static constexpr TextureArgument bloom_layer{2, "bloom_layer"};
    static constexpr TextureArgument halation_layer{3, "halation_layer"};
    static constexpr ValueArgument<bool> bloom_enabled{4, "bloom_enabled"};
    static constexpr ValueArgument<bool> halation_enabled{5, "halation_enabled"};
    static constexpr ValueArgument<bool> bloom_mask_view{6, "bloom_mask_view"};
    static constexpr ValueArgument<bool> halation_mask_view{7, "halation_mask_view"};
    static constexpr auto reflection =
        reflect(source, destination, bloom_enabled, halation_enabled, bloom_mask_view, halation_mask_view);
};

}  // namespace tsln::kl::args
