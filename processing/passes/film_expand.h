/*
 * Declares a state-driven compute pass that adds only a function name and its argument binding;
 * holding the state is left to StateKernel.
 */
#pragma once

#include <memory>
#include <string>

#include "metallib/arguments/film_expand.h"
#include "processing/passes/state_kernel.h"

namespace tamsolen {

// Film expand: black and white points stretched to the full range.
class FilmExpandKernel : public StateKernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::FilmExpand>();

    FilmExpandKernel(const void* command_queue, const State& state,
                     const std::shared_ptr<TextureHolder>& source,
                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                     const std::string& library_path);
    ~FilmExpandKernel() override;
    // Reads the state afresh at each call, so the arguments follow whatever state the base holds
    // at that moment.
    void setup(CommandEncoder& encoder) override;
};

}  // namespace tamsolen
