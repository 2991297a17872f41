#pragma once

// The colour-chart generator: draws a reference chart over the whole frame instead of the picture.
// How the patches are laid out and coloured is the compute function's (metallib/color_checker.cpp).

#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/memory.h"
#include "gpu/texture.h"
#include "metallib/arguments/color_checker.h"
#include "state/color_checker_holder.h"

namespace tamsolen {

class CCGenerator : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::ColorChecker>();

    // Without a chart the generator binds one patch, the three values 1, 1, 1, in one row and one
    // column.
    CCGenerator(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination,
                const std::shared_ptr<ColorCheckerHolder>& chart, bool wait_until_completed,
                const std::string& library_path);
    ~CCGenerator() override;

    // Replaces the chart and its colour buffer for the next process(). A chart without patches
    // gives an empty buffer, which the GPU layer refuses.
    void set_cc(const std::shared_ptr<ColorCheckerHolder>& chart);

    void setup(CommandEncoder& encoder) override;

    const std::shared_ptr<MemoryHolder>& get_colors() const { return colors; }

  private:
    std::shared_ptr<ColorCheckerHolder> chart;
    std::shared_ptr<MemoryHolder> colors;
};

}  // namespace tamsolen
