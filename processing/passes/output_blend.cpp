/*
 * Binds the unprocessed frame and the output opacity for the blend function, next to the arguments
 * the state kernel handles itself.
 */
#include "processing/passes/output_blend.h"

namespace tamsolen {

OutputBlendKernel::OutputBlendKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& input,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination,
                                     bool wait_until_completed, const std::string& library_path)
    : StateKernel(command_queue, kKernelName, state, source, destination, wait_until_completed, library_path),
      input(input) {}

OutputBlendKernel::~OutputBlendKernel() = default;

void OutputBlendKernel::setup(CommandEncoder& encoder) {
    using Args = tsln::kl::args::OutputBlend;
    // Both values are read at encoding time, so a call to set_input() counts from the next
    // encoding on.
    encoder.set(Args::input, input);
    encoder.set(Args::opacity, state.output.opacity.get_normalized_value());
}

}  // namespace tamsolen
