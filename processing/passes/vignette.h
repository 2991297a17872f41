#pragma once

#include <memory>
#include <string>

#include "processing/passes/state_kernel.h"

namespace tamsolen {

// Vignette: the exposure towards the frame's edges, round a centre that can be dragged on screen.
class VignetteKernel : public StateKernel {
  public:
    static constexpr const char* kKernelName = "kernel_vignette";

    VignetteKernel(const void* command_queue, const State& state,
                   const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                   const std::string& library_path);
    ~VignetteKernel() override;
    void setup(CommandEncoder& encoder) override;
};

}  // namespace tamsolen
