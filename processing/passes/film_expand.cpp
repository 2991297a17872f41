/*
 * Supplies the arguments of the film expand pass from the state held by StateKernel; the
 * constructor only passes the function name and textures on to that base.
 */
#include "processing/passes/film_expand.h"

namespace tamsolen {

FilmExpandKernel::FilmExpandKernel(const void* command_queue, const State& state,
                                   const std::shared_ptr<TextureHolder>& source,
                                   const std::shared_ptr<TextureHolder>& destination,
                                   bool wait_until_completed, const std::string& library_path)
    : StateKernel(command_queue, kKernelName, state, source, destination, wait_until_completed,
                  library_path) {}

FilmExpandKernel::~FilmExpandKernel() = default;

void FilmExpandKernel::setup(CommandEncoder& encoder) {
    using Args = tsln::kl::args::FilmExpand;
    // The two points are divided by 100, so 25 arrives as 0.25, but the impact goes through
    // unscaled. The mode travels as its plain number, so the shader has to number the modes the
    // same way.
    encoder.set(Args::blacks, state.expand.blacks.value / 100.0f);
    encoder.set(Args::whites, state.expand.whites.value / 100.0f);
    encoder.set(Args::impact, state.expand.value.impact);
    encoder.set(Args::mode, static_cast<int32_t>(state.expand.value.mode));
}

}  // namespace tamsolen
