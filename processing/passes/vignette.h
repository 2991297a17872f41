#pragma once

#include <memory>
#include <string>

#include "metallib/arguments/vignette.h"
#include "processing/passes/state_kernel.h"

namespace tamsolen {

// Vignette: the exposure towards the frame's edges, round a centre that can be dragged on screen.
class VignetteKernel : public StateKernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::Vignette>();

    VignetteKernel(const void* command_queue, const State& state,
                   const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                   const std::string& library_path);
    ~VignetteKernel() override;
    void setup(CommandEncoder& encoder) override;
};

}  // namespace tamsolen
