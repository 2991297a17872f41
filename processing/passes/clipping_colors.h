/*
 * Declares a kernel pass with two adjustable levels, kept in one Options value that the
 * constructors fill, update_options() replaces and setup() reads.
 */
#pragma once

#include <memory>
#include <string>

#include "gpu/command.h"
#include "metallib/arguments/clipping_colors.h"

namespace tamsolen {

// Clipping indication: pixels above the high level or below the low level are marked.
class ClippingColorsKernel : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::ClippingColors>();

    struct Options {
        // The defaults frame the nominal 0 to 1 range: 1.2 lies above the high level and -0.1
        // below the low one.
        float low = 0.0f;
        float high = 1.0f;
    };

    ClippingColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path);
    ClippingColorsKernel(const void* command_queue, Options options,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path);
    ~ClippingColorsKernel() override;

    // Replaces the whole stored copy, so a caller changing one level must pass the other along
    // too; the GPU sees the new values only once setup() runs.
    void update_options(const Options& new_options) { options = new_options; }
    const Options& get_options() const { return options; }
    void setup(CommandEncoder& encoder) override;

  private:
    Options options;
};

}  // namespace tamsolen
