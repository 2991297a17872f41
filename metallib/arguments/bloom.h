/*
 * Compile-time tables tell the caller and the kernel of each bloom function which argument sits at
 * which index. Each struct pairs the function's registered name with typed argument constants and
 * gathers them in `reflection`, the list of arguments a dispatch must bind. Nothing is
 * instantiated and no state is held, so the structs serve purely as namespaces of constants.
 * Textures and plain values share one numbering that starts at 0, with the picture read at 0 and
 * the one written at 1.
 */
#pragma once

// The arguments of the bloom functions (metallib/bloom.cpp): "kernel_glowUpperThreshold",
// "kernel_glowReveresedEdges", "kernel_glowBrightness", "kernel_glowBlendInverseMask",
// "kernel_glowMaskBlender" and "kernel_glowBlender".

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct GlowUpperThreshold {
    static constexpr const char* name = "kernel_glowUpperThreshold";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<float> threshold{2, "threshold"};
    static constexpr ValueArgument<float> falloff{3, "falloff"};
    // `reflection` has to stay below the arguments it names, because a static constexpr
    // initializer inside a class sees just the members declared before it.
    static constexpr auto reflection = reflect(source, destination, threshold, falloff);
};

// The name keeps the library's historical spelling.
struct GlowReversedEdges {
    static constexpr const char* name = "kernel_glowReveresedEdges";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // Index 2 changes kind from struct to struct: a flag here, a float in GlowBrightness, a
    // texture in GlowBlendInverseMask. An index is therefore meaningful just together with its own
    // struct.
    static constexpr ValueArgument<bool> inverse{2, "inverse"};
    static constexpr auto reflection = reflect(source, destination, inverse);
};

struct GlowBrightness {
    static constexpr const char* name = "kernel_glowBrightness";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<float> brightness{2, "brightness"};
    static constexpr auto reflection = reflect(source, destination, brightness);
};

struct GlowBlendInverseMask {
    static constexpr const char* name = "kernel_glowBlendInverseMask";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument inverse_mask{2, "inverse_mask"};
    static constexpr auto reflection = reflect(source, destination, inverse_mask);
};

struct GlowMaskBlender {
    static constexpr const char* name = "kernel_glowMaskBlender";
    static constexpr TextureArgument source{0, "source"};  // the emission
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument edges{2, "edges"};
    static constexpr auto reflection = reflect(source, destination, edges);
};

struct GlowBlender {
    static constexpr const char* name = "kernel_glowBlender";
    static constexpr TextureArgument source{0, "source"};  // the smoothed glow
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument frame{2, "frame"};  // the full-resolution picture
    static constexpr TextureArgument emission{3, "emission"};
    // The four textures take 0 to 3, so the values start at 4. A texture added among them would
    // shift the values from here on, and the callers and the kernel would have to move together.
    static constexpr ValueArgument<bool> mask_view{4, "mask_view"};
    static constexpr ValueArgument<float> lights_mask_level{5, "lights_mask_level"};
    static constexpr ValueArgument<float> impact{6, "impact"};
    static constexpr ValueArgument<float> saturation{7, "saturation"};
    static constexpr auto reflection =
        reflect(source, destination, frame, emission, mask_view, lights_mask_level, impact, saturation);
};

}  // namespace tsln::kl::args
