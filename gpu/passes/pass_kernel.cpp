/*
 * Ties the Kernel base to the one function name in kKernelName, so a derived pass supplies just
 * the queue, textures, wait flag and library path.
 */
#include "gpu/passes/pass_kernel.h"

namespace tamsolen {

PassKernel::PassKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                       const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path) {}

// Both textures start out null and are left to be supplied later.
PassKernel::PassKernel(const void* command_queue, bool wait_until_completed, const std::string& library_path)
    : PassKernel(command_queue, nullptr, nullptr, wait_until_completed, library_path) {}

PassKernel::~PassKernel() = default;

}  // namespace tamsolen
