#include "processing/passes/color_head.h"

namespace tamsolen {

namespace {
constexpr float kFilterStrength = 1.0f;
// The kernel's number for "keep the summed density of the three filters".
constexpr int kPreserveDensity = 2;
constexpr int kFreeDensity = 0;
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
    encoder.set(head.yellow.get_normalized_value(), 2);
    encoder.set(head.magenta.get_normalized_value(), 3);
    encoder.set(head.cyan.get_normalized_value(), 4);
    encoder.set(kFilterStrength, 5);
    encoder.set(head.preserve_exposure.get_normalized_value(), 6);
    encoder.set(toning.shadows.get_normalized_value(), 7);
    encoder.set(toning.midtones.get_normalized_value(), 8);
    encoder.set(toning.highlights.get_normalized_value(), 9);
    encoder.set(head.blending.opacity.get_normalized_value(), 10);
    encoder.set(head.preserve_density ? kPreserveDensity : kFreeDensity, 11);
}

}  // namespace tamsolen
