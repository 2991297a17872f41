#pragma once

#include <memory>
#include <string>

#include "gpu/command.h"
#include "metallib/arguments/pass.h"

namespace tamsolen {

// Copies its source into its destination ("kernel_tamsolen_pass"); a destination of another size
// receives the source resampled linearly at its texel centres.
class PassKernel : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::Pass>();

    PassKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
               const std::string& library_path);
    PassKernel(const void* command_queue, bool wait_until_completed, const std::string& library_path);
    ~PassKernel() override;
};

}  // namespace tamsolen
