/*
 * Sends the print stage's filter and split-toning settings to one compute function. setup() reads
 * them from the state held by the StateKernel base, so an encoding takes whatever that state
 * contains at the time.
 */
#include "processing/passes/color_head.h"

namespace tamsolen {

namespace {
// A constant and not a state setting, so the same strength goes out whatever the filters are set
// to.
constexpr float kFilterStrength = 1.0f;
// The kernel's number for "keep the summed density of the three filters".
constexpr int32_t kPreserveDensity = 2;
// Sent when preserve_density is off, so the flag reaches the kernel as 0 or 2, never as 1.
constexpr int32_t kFreeDensity = 0;
}  // namespace

ColorHeadKernel::ColorHeadKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : StateKernel(command_queue, kKernelName, state, source, destination, wait_until_completed,
                  library_path) {}

ColorHeadKernel::~ColorHeadKernel() = default;

// The blending mode and the toning switch are not sent: the toning always runs with the head.
void ColorHeadKernel::setup(CommandEncoder& encoder) {
    const State::ColorHead& head = state.print.color_head;
    const State::SplitToning& toning = state.print.toning;
    using Args = tsln::kl::args::ColorHead;
    encoder.set(Args::yellow, head.yellow.get_normalized_value());
    encoder.set(Args::magenta, head.magenta.get_normalized_value());
    encoder.set(Args::cyan, head.cyan.get_normalized_value());
    encoder.set(Args::strength, kFilterStrength);
    // A graded value, unlike preserve_density below, which only switches between two numbers.
    encoder.set(Args::preserve_exposure, head.preserve_exposure.get_normalized_value());
    // The toning has its own record beside the head's in state.print, but both are applied by the
    // same kernel run.
    encoder.set(Args::shadows, toning.shadows.get_normalized_value());
    encoder.set(Args::midtones, toning.midtones.get_normalized_value());
    encoder.set(Args::highlights, toning.highlights.get_normalized_value());
    encoder.set(Args::opacity, head.blending.opacity.get_normalized_value());
    encoder.set(Args::preserve_density, head.preserve_density ? kPreserveDensity : kFreeDensity);
}

}  // namespace tamsolen
