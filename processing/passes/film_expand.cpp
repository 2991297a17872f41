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
    encoder.set(state.expand.blacks.value / 100.0f, 2);
    encoder.set(state.expand.whites.value / 100.0f, 3);
    encoder.set(state.expand.value.impact, 4);
    encoder.set(static_cast<int>(state.expand.value.mode), 5);
}

}  // namespace tamsolen
