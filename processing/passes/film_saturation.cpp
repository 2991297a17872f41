/*
 * Sets the arguments of the film saturation kernel from the print options, so that saturation
 * follows the state while vibrance is held at a constant zero.
 */
#include "processing/passes/film_saturation.h"

namespace tamsolen {

namespace {
constexpr float kNoVibrance = 0.0f;
}

FilmSaturationKernel::FilmSaturationKernel(const void* command_queue, const State& state,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : StateKernel(command_queue, kKernelName, state, source, destination, wait_until_completed,
                  library_path) {}

FilmSaturationKernel::~FilmSaturationKernel() = default;

void FilmSaturationKernel::setup(CommandEncoder& encoder) {
    using Args = tsln::kl::args::FilmSaturation;
    encoder.set(Args::vibrance, kNoVibrance);
    // Read from the state at each setup, so a changed print saturation takes effect with the next
    // encoding.
    encoder.set(Args::saturation, state.print.saturation.get_normalized_value());
}

}  // namespace tamsolen
