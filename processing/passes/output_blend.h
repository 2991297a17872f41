/*
 * Declares the pass that mixes the finished picture with the unprocessed frame, which it keeps as
 * a third texture beside the kernel's source and destination.
 */
#pragma once

#include <memory>
#include <string>

#include "metallib/arguments/output_blend.h"
#include "processing/passes/state_kernel.h"

namespace tamsolen {

// The output opacity: the finished picture mixed over the unprocessed frame, `input`.
class OutputBlendKernel : public StateKernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::OutputBlend>();

    OutputBlendKernel(const void* command_queue, const State& state,
                      const std::shared_ptr<TextureHolder>& input,
                      const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                      const std::string& library_path);
    ~OutputBlendKernel() override;

    // Replaces the shared reference only; nothing is dispatched. The previous texture is released
    // here if this was its last owner.
    void set_input(const std::shared_ptr<TextureHolder>& texture) { input = texture; }
    const std::shared_ptr<TextureHolder>& get_input() const { return input; }
    void setup(CommandEncoder& encoder) override;

  private:
    // Held until it is replaced or the pass is destroyed, so the frame stays alive between runs.
    std::shared_ptr<TextureHolder> input;
};

}  // namespace tamsolen
