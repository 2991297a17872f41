#include "processing/passes/film_print.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tamsolen {

namespace {
// Exposure counts a third per stop against the normalised contrast and colour density.
constexpr float kExposureWeight = 1.0f / 3.0f;
// The strength reaches 1 once the weighted distance passes (e − 1) / 500.
constexpr float kStrengthSteepness = 500.0f;
}  // namespace

float film_print_strength(const State::Print& print) {
    if (print.print_film_emulation) return 1.0f;
    const float distance = std::abs(print.exposure) * kExposureWeight +
                           std::abs(print.tonal_contrast.get_normalized_value()) +
                           std::abs(print.color_density.get_normalized_value());
    return std::min(1.0f, std::log(1.0f + kStrengthSteepness * distance));
}

namespace impl {

// The LUTs take the pass's library, so that a pass on a library of its own never mixes in another
// one; on the render road both are the installed library.
FilmPrintKernelProfile::FilmPrintKernelProfile(const void* command_queue, const State& state,
                                               bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kKernelName, nullptr, nullptr, wait_until_completed, library_path),
      state(state),
      identity_lut(std::make_shared<CLut3DIdentity>(command_queue, kLutSize, Command::WAIT_UNTIL_COMPLETED,
                                                    library_path)),
      print_lut(std::make_shared<CLut3DIdentity>(command_queue, kLutSize, Command::WAIT_UNTIL_COMPLETED,
                                                 library_path)) {}

FilmPrintKernelProfile::~FilmPrintKernelProfile() = default;

void FilmPrintKernelProfile::process() {
    Kernel::set_source(identity_lut->get_texture());
    Kernel::set_destination(print_lut->get_texture());
    Kernel::process();
}

void FilmPrintKernelProfile::process(const std::shared_ptr<TextureHolder>&,
                                     const std::shared_ptr<TextureHolder>&) {
    process();
}

void FilmPrintKernelProfile::setup(CommandEncoder& encoder) {
    const State::Print& print = state.print;
    using Args = tsln::kl::args::FilmPrintLut;
    encoder.set(Args::exposure, print.exposure);
    encoder.set(Args::film_emulation, print.print_film_emulation);
    encoder.set(Args::tonal_contrast, print.tonal_contrast.get_normalized_value());
    encoder.set(Args::print_density, print.print_density);
    encoder.set(Args::color_density, print.color_density.get_normalized_value());
    encoder.set(Args::print_model, static_cast<int32_t>(print.print_model));
}

}  // namespace impl

FilmPrintKernel::FilmPrintKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      state(state),
      profile(std::make_shared<impl::FilmPrintKernelProfile>(command_queue, this->state, wait_until_completed,
                                                             library_path)) {}

FilmPrintKernel::~FilmPrintKernel() = default;

void FilmPrintKernel::update_state(const State& new_state) {
    // A state that changes nothing keeps the LUT baked from it. Compared as assigned: assigning a
    // state makes its LUT files' hashes afresh, which a copy may not yet hold.
    State assigned;
    assigned = new_state;
    if (!lut_pending && assigned == state) return;
    state = std::move(assigned);
    profile->update_state(state);
    profile->process();
    lut_pending = false;
}

void FilmPrintKernel::process() {
    if (lut_pending) {
        profile->process();
        lut_pending = false;
    }
    Kernel::process();
}

void FilmPrintKernel::process(const std::shared_ptr<TextureHolder>& source,
                              const std::shared_ptr<TextureHolder>& destination) {
    set_source(source);
    set_destination(destination);
    process();
}

void FilmPrintKernel::setup(CommandEncoder& encoder) {
    using Args = tsln::kl::args::FilmPrint;
    encoder.set(Args::print_lut, profile->get_print_lut()->get_texture());
    encoder.set(Args::strength, film_print_strength(state.print));
    encoder.set(Args::range_limiter, state.print.print_film_emulation);
}

}  // namespace tamsolen
