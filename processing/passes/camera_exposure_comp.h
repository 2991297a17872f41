#pragma once

#include <memory>
#include <string>

#include "processing/passes/state_kernel.h"

namespace tamsolen {

// Camera exposure compensation in stops.
class CameraExposureComp : public StateKernel {
  public:
    static constexpr const char* kKernelName = "kernel_tamsolen_camera_exposure_comp";

    CameraExposureComp(const void* command_queue, const State& state,
                       const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                       const std::string& library_path);
    ~CameraExposureComp() override;
    void setup(CommandEncoder& encoder) override;
};

}  // namespace tamsolen
