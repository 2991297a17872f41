/*
 * Hands the two clipping levels to the compute function. Both constructors end in the one that
 * stores Options, and setup() reads that stored copy, so levels changed later take effect at the
 * next encoding.
 */
#include "processing/passes/clipping_colors.h"

namespace tamsolen {

// Delegates with default Options, so the levels are 0 and 1 until update_options() replaces them.
ClippingColorsKernel::ClippingColorsKernel(const void* command_queue,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : ClippingColorsKernel(command_queue, Options{}, source, destination, wait_until_completed,
                           library_path) {}

ClippingColorsKernel::ClippingColorsKernel(const void* command_queue, Options options,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      options(options) {}

ClippingColorsKernel::~ClippingColorsKernel() = default;

void ClippingColorsKernel::setup(CommandEncoder& encoder) {
    using Args = tsln::kl::args::ClippingColors;
    // Neither level is clamped or ordered here; the kernel gets exactly what Options holds.
    encoder.set(Args::low, options.low);
    encoder.set(Args::high, options.high);
}

}  // namespace tamsolen
