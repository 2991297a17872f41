#pragma once

// The arguments of "kernel_halation_mask", "kernel_halation_contrast" and "kernel_halation_layer"
// (metallib/halation.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

// The highlight mask (from the full frame) and the contrast layer (from the analysis picture) take
// the same arguments: the emission ramp's low and high luminance.
struct HalationEmission {
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr ValueArgument<float> low{2, "low"};
    static constexpr ValueArgument<float> high{3, "high"};
    static constexpr auto reflection = reflect(source, destination, low, high);
};
struct HalationMask : HalationEmission {
    static constexpr const char* name = "kernel_halation_mask";
};
struct HalationContrast : HalationEmission {
    static constexpr const char* name = "kernel_halation_contrast";
};

struct HalationLayer {
    static constexpr const char* name = "kernel_halation_layer";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument picture{2, "picture"};    // the eroded, blended analysis picture
    static constexpr TextureArgument contrast{3, "contrast"};  // the blurred contrast layer
    static constexpr TextureArgument mask{4, "mask"};          // the blurred highlight mask
    static constexpr ValueArgument<bool> mask_view{5, "mask_view"};
    static constexpr ValueArgument<float> opacity{6, "opacity"};
    static constexpr ValueArgument<float> threshold{7, "threshold"};
    static constexpr ValueArgument<float> low{8, "low"};
    static constexpr ValueArgument<float> high{9, "high"};
    static constexpr ValueArgument<float> global_diffusion{10, "global_diffusion"};
    static constexpr ValueArgument<float> inverse_power{11, "inverse_power"};
    static constexpr ValueArgument<float> blue_compensation{12, "blue_compensation"};
    static constexpr ValueArgument<float> power{13, "power"};
    static constexpr auto reflection =
        reflect(source, destination, picture, contrast, mask, mask_view, opacity, threshold, low, high,
                global_diffusion, inverse_power, blue_compensation, power);
};

}  // namespace tsln::kl::args
