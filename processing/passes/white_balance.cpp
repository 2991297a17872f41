/*
 * Hands the kept state's temperature and tint to the white balance kernel, reading them at each
 * setup, so that a state given by update_state counts from the next one.
 */
#include "processing/passes/white_balance.h"

namespace tamsolen {

WBKernel::WBKernel(const void* command_queue, const State& state,
                   const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                   const std::string& library_path)
    : StateKernel(command_queue, kKernelName, state, source, destination, wait_until_completed,
                  library_path) {}

WBKernel::~WBKernel() = default;

void WBKernel::setup(CommandEncoder& encoder) {
    using Args = tsln::kl::args::WhiteBalance;
    // Both settings go over normalized, not as raw slider values.
    encoder.set(Args::temperature, state.input.wb.temperature.get_normalized_value());
    encoder.set(Args::tint, state.input.wb.tint.get_normalized_value());
}

}  // namespace tamsolen
