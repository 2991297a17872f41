#pragma once

#include <memory>
#include <string>

#include "metallib/arguments/color_head.h"
#include "processing/passes/state_kernel.h"

namespace tamsolen {

// The printer's colour head: yellow, magenta and cyan filters with split toning.
class ColorHeadKernel : public StateKernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::ColorHead>();

    ColorHeadKernel(const void* command_queue, const State& state,
                    const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);
    ~ColorHeadKernel() override;
    void setup(CommandEncoder& encoder) override;
};

}  // namespace tamsolen
