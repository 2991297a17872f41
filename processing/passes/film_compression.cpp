#include "processing/passes/film_compression.h"

namespace tamsolen {

const std::string FilmCompression::kernel_name = "kernel_tamsolen_film_compression";

FilmCompression::FilmCompression(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
      compression(state.film_compression) {}

FilmCompression::~FilmCompression() = default;

void FilmCompression::setup(CommandEncoder& encoder) {
    encoder.set(compression.impact.get_normalized_value(), 2);
    encoder.set(compression.range.get_normalized_value(), 3);
    encoder.set(compression.white_point.value / 100.0f, 4);
    encoder.set(compression.color_density.get_normalized_value(), 5);
}

}  // namespace tamsolen
