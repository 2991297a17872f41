/*
 * Declares a kernel pass that hands the camera's exposure compensation to its compute function;
 * the state it reads is held by the StateKernel base, and the value is written to the encoder
 * whenever setup() is called.
 */
#pragma once

#include <memory>
#include <string>

#include "metallib/arguments/camera_exposure_comp.h"
#include "processing/passes/state_kernel.h"

namespace tamsolen {

// Camera exposure compensation in stops.
class CameraExposureComp : public StateKernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::CameraExposureComp>();

    CameraExposureComp(const void* command_queue, const State& state,
                       const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                       const std::string& library_path);
    ~CameraExposureComp() override;
    void setup(CommandEncoder& encoder) override;
};

}  // namespace tamsolen
