/*
 * A single function's name, argument indices and required bindings are given as compile-time
 * constants, for the binding side and the kernel to share.
 */
#pragma once

// The arguments of "kernel_tamsolen_camera_exposure_comp" (metallib/camera_exposure_comp.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct CameraExposureComp {
    static constexpr const char* name = "kernel_tamsolen_camera_exposure_comp";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    // One stop is a factor of two in light, so 1 stands for a doubling, −1 for a halving and 0 for
    // no change.
    static constexpr ValueArgument<float> exposure{2, "exposure"};  // in stops
    static constexpr auto reflection = reflect(source, destination, exposure);
};

}  // namespace tsln::kl::args
