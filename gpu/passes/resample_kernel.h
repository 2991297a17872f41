#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gpu/command.h"

namespace tamsolen {

// The compute function of each resample mode, indexed by ResampleKernel::Mode.
extern const std::vector<std::string> _resample_kernel_name_;

// Draws its source into a destination of another size with the filter of its mode, chosen once
// at construction.
class ResampleKernel : public Kernel {
  public:
    // Also the interpolation of the blend and overlay passes.
    enum Mode : int32_t {
        bilinear = 0,
        bicubic = 1,
        box_average = 2,
    };

    // A mode outside 0..2 throws std::runtime_error.
    ResampleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, Mode mode, bool wait_until_completed,
                   const std::string& library_path);
    ResampleKernel(const void* command_queue, Mode mode, bool wait_until_completed,
                   const std::string& library_path);
    ~ResampleKernel() override;

    // The compute function of `mode`; throws std::runtime_error for a mode outside the table.
    static const std::string& kernel_name_of(Mode mode);
};

}  // namespace tamsolen
