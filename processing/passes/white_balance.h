/*
 * Declares a colour pass that adds two kernel arguments to what StateKernel does with the state
 * and the textures.
 */
#pragma once

#include <memory>
#include <string>

#include "metallib/arguments/white_balance.h"
#include "processing/passes/state_kernel.h"

namespace tamsolen {

// White balance: temperature and tint.
class WBKernel : public StateKernel {
  public:
    // Derived from the same argument struct that setup fills, which ties the kernel's name to its
    // arguments.
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::WhiteBalance>();

    WBKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
             const std::string& library_path);
    ~WBKernel() override;
    void setup(CommandEncoder& encoder) override;
};

}  // namespace tamsolen
