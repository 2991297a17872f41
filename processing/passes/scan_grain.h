#pragma once

// Digital grain (experimental): the picture softened to the film's resolution, then a grain drawn
// straight into it in one dispatch. Its size refers to a 1920 × 1080 frame.

#include <memory>
#include <string>

#include "gpu/command.h"
#include "metallib/arguments/scan_grain.h"
#include "processing/passes/grain.h"
#include "state/state.h"

namespace tamsolen {

class ScanGrainKernel : public GrainPass {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::ScanGrain>();

    ScanGrainKernel(const void* command_queue, const State& state,
                    const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);
    ~ScanGrainKernel() override;

    // Softens and draws the grain in place; without a source or a destination nothing happens.
    void process() override;
    using Kernel::process;
    // The grain dispatch's arguments, all of them, for the current destination; draws a new random
    // number.
    void bind_grain(CommandEncoder& encoder) const;

    // The process-wide random numbers of every scan grain dispatch.
    static GrainRandom& random();
};

}  // namespace tamsolen
