#pragma once

// False colours: the legend bar drawn over the frame, the whole frame (bar included) mapped through
// the false-colour table, and the translucent scale with its numerals laid beside the bar. The
// legends come from the overlay image caches, fitted to every new destination.

#include <cstdint>
#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/memory.h"
#include "gpu/passes/overlay.h"
#include "metallib/arguments/false_colors.h"

namespace tamsolen {

class FalseColorsKernel : public OverlayKernel {
  public:
    static constexpr const char* kFalseColorName = image_pass_function<tsln::kl::args::FalseColor>();

    struct Options {
        bool scale_enabled = true;  // draw the legend bar and the scale
    };

    FalseColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                      const std::string& library_path);
    FalseColorsKernel(const void* command_queue, Options options,
                      const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                      const std::string& library_path);
    ~FalseColorsKernel() override;

    void update_options(const Options& options) { scale_enabled = options.scale_enabled; }
    bool get_scale_enabled() const { return scale_enabled; }

    using OverlayKernel::process;
    void process() override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    // The legends' overlay passes, for the tests.
    const std::shared_ptr<OverlayKernel>& get_scale_overlay() const { return scale_overlay; }

  private:
    std::shared_ptr<MemoryHolder> color_map;
    int32_t color_count = 0;
    std::shared_ptr<Kernel> false_color_kernel;
    std::shared_ptr<OverlayKernel> scale_overlay;
    bool scale_enabled = true;
};

}  // namespace tamsolen
