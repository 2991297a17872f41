/*
 * Turns a resample mode into the name of a compute function and hands that name, with the other
 * arguments unchanged, to the Kernel base. The lookup runs while the base's arguments are
 * evaluated, so an unknown mode throws before any Kernel is constructed.
 */
#include "gpu/passes/resample_kernel.h"

#include <stdexcept>

#include "foundation/error.h"

namespace tamsolen {

const std::vector<std::string> _resample_kernel_name_{"kernel_bilinear", "kernel_bicubic",
                                                      "kernel_box_average"};

const std::string& ResampleKernel::kernel_name_of(Mode mode) {
    const auto index = static_cast<size_t>(mode);
    // The sign is tested on `mode` itself, as the cast turns -1 into a huge index; mode 3 fails
    // the second test against three names.
    if (mode < 0 || index >= _resample_kernel_name_.size())
        throw std::runtime_error(error_string("Resample mode %d is not known", static_cast<int>(mode)));
    return _resample_kernel_name_[index];
}

ResampleKernel::ResampleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, Mode mode,
                               bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kernel_name_of(mode), source, destination, wait_until_completed, library_path) {}

ResampleKernel::ResampleKernel(const void* command_queue, Mode mode, bool wait_until_completed,
                               const std::string& library_path)
    : ResampleKernel(command_queue, nullptr, nullptr, mode, wait_until_completed, library_path) {}

ResampleKernel::~ResampleKernel() = default;

}  // namespace tamsolen
