/*
 * Binds the film compression settings as shader arguments for one compute pass. The constructor
 * copies the record out of the state, so a later change reaches the shader only through
 * update_state, called before the next dispatch.
 */
#include "processing/passes/film_compression.h"

namespace tamsolen {

const std::string FilmCompression::kernel_name = image_pass_function<tsln::kl::args::FilmCompression>();

FilmCompression::FilmCompression(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
      compression(state.film_compression) {}

FilmCompression::~FilmCompression() = default;

void FilmCompression::setup(CommandEncoder& encoder) {
    using Args = tsln::kl::args::FilmCompression;
    encoder.set(Args::impact, compression.impact.get_normalized_value());
    encoder.set(Args::range, compression.range.get_normalized_value());
    // The white point is divided by 100 here, so 50 arrives as 0.5, while the other three settings
    // supply their own normalised value; nothing is clamped in this step.
    encoder.set(Args::white_point, compression.white_point.value / 100.0f);
    encoder.set(Args::color_density, compression.color_density.get_normalized_value());
}

}  // namespace tamsolen
