/*
 * Softens the source into the destination, then draws grain over the destination in one dispatch
 * of the same size. The grain's strength and size come from the kept state, the remaining settings
 * from the pass's options, and the seed from a generator shared by the whole process.
 */
#include "processing/passes/scan_grain.h"

#include <algorithm>
#include <cmath>

namespace tamsolen {

namespace {

// Seeded when the library is loaded; every scan grain dispatch of the process draws from it.
GrainRandom scan_random;

// The frame the scan grain's size refers to.
constexpr float kReferenceWidth = 1920.0f;
constexpr float kReferenceHeight = 1080.0f;

}  // namespace

ScanGrainKernel::ScanGrainKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : GrainPass(command_queue, kKernelName, state, source, destination, wait_until_completed, library_path) {}

ScanGrainKernel::~ScanGrainKernel() = default;

GrainRandom& ScanGrainKernel::random() {
    return scan_random;
}

// Needs a destination, which process() has checked before it gets here.
void ScanGrainKernel::bind_grain(CommandEncoder& encoder) const {
    using Args = tsln::kl::args::ScanGrain;
    const std::shared_ptr<TextureHolder> destination = get_destination();
    const float across = static_cast<float>(destination->get_width()) / kReferenceWidth;
    const float down = static_cast<float>(destination->get_height()) / kReferenceHeight;
    // The larger ratio wins: 3840 × 1080 gives 2 and 1, so s is 2. std::max returns its first
    // argument when that is NaN, hence the test.
    const float s = std::isnan(across) ? down : std::max(across, down);
    const State::Grain& g = state.grain;
    // The softened picture already lies in the destination, so the grain reads and writes the same
    // texture.
    encoder.set(Args::source, destination);
    encoder.set(Args::destination, destination);
    // A position of 0.5 at s = 2 gives 2 · 0.5 · 2 = 2.
    encoder.set(Args::scale, 2.0f * grain::segment_position(g.scale) * s);
    encoder.set(Args::amount, 0.5f * grain::zone_response(grain::segment_position(g.amount)));
    encoder.set(Args::shadows, grain::zone_response(grain::segment_position(g.shadows)));
    encoder.set(Args::midtones, grain::zone_response(grain::segment_position(g.midtones)));
    encoder.set(Args::highlights, grain::zone_response(grain::segment_position(g.highlights)));
    encoder.set(Args::cluster_size, options.cluster_size);
    encoder.set(Args::layers, options.second_integer);
    encoder.set(Args::color, options.color);
    encoder.set(Args::rotation, options.rotation);
    // Advances the shared generator, so binding twice gives two different seeds.
    encoder.set(Args::seed, random().draw());
}

void ScanGrainKernel::process() {
    const std::shared_ptr<TextureHolder> source = get_source(), destination = get_destination();
    if (!source || !destination) return;
    // Must come before the grain, which reads its result.
    soften(source, destination);
    execute([&](CommandEncoder& encoder) {
        bind_grain(encoder);
        return CommandEncoder::Size{destination->get_width(), destination->get_height(),
                                    destination->get_depth()};
    });
}

}  // namespace tamsolen
