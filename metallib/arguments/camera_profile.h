#pragma once

// The arguments of "kernel_tamsolen_camera_profile" (metallib/camera_profile.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct CameraProfile {
    static constexpr const char* name = "kernel_tamsolen_camera_profile";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument profile_lut{2, "profile_lut"};  // 3D, N × N × N
    static constexpr auto reflection = reflect(source, destination, profile_lut);
};

}  // namespace tsln::kl::args
