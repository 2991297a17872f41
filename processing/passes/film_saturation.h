/*
 * Declares the pass that applies print saturation as a thin layer over StateKernel, which takes
 * the state, the textures and the wait setting.
 */
#pragma once

#include <memory>
#include <string>

#include "metallib/arguments/film_saturation.h"
#include "processing/passes/state_kernel.h"

namespace tamsolen {

// Print saturation.
class FilmSaturationKernel : public StateKernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::FilmSaturation>();

    FilmSaturationKernel(const void* command_queue, const State& state,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path);
    ~FilmSaturationKernel() override;
    // Supplies only the two colour arguments; it reads the state that StateKernel holds.
    void setup(CommandEncoder& encoder) override;
};

}  // namespace tamsolen
