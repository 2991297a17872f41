#pragma once

#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/passes/resample_kernel.h"
#include "metallib/arguments/blend.h"
#include "metallib/blending_mode.h"

namespace tamsolen {

// Blends an overlay over the source into the destination ("kernel_blend") under an opacity, a
// blend mode and a mask; the overlay is read with the interpolation when its size differs.
class BlendKernel : public Kernel {
  public:
    using Mode = TSLN_BlendingMode;
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::Blend>();

    BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination,
                const std::shared_ptr<TextureHolder>& overlay, const std::shared_ptr<TextureHolder>& mask,
                float opacity, Mode mode, ResampleKernel::Mode interpolation, bool wait_until_completed,
                const std::string& library_path);
    BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& overlay,
                const std::shared_ptr<TextureHolder>& mask, float opacity, Mode mode,
                ResampleKernel::Mode interpolation, bool wait_until_completed,
                const std::string& library_path);
    // With the neutral mask.
    BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& overlay, float opacity,
                Mode mode, ResampleKernel::Mode interpolation, bool wait_until_completed,
                const std::string& library_path);
    // Without an overlay yet, with the neutral mask.
    BlendKernel(const void* command_queue, float opacity, Mode mode, ResampleKernel::Mode interpolation,
                bool wait_until_completed, const std::string& library_path);
    ~BlendKernel() override;

    // Binds overlay, mask and parameters from index 2; without an overlay there is nothing to
    // blend with, and it throws std::runtime_error rather than dispatch a function that cannot run.
    void setup(CommandEncoder& encoder) override;

    void set_opacity(float opacity) { opacity_ = opacity; }
    void set_mode(Mode mode) { mode_ = mode; }
    void set_interpolation(ResampleKernel::Mode interpolation) { interpolation_ = interpolation; }
    void set_overlay(const std::shared_ptr<TextureHolder>& overlay) { overlay_ = overlay; }
    // An empty mask installs a new neutral one.
    void set_mask(const std::shared_ptr<TextureHolder>& mask);

    const std::shared_ptr<TextureHolder>& get_overlay() const { return overlay_; }
    const std::shared_ptr<TextureHolder>& get_mask() const { return mask_; }
    float get_opacity() const { return opacity_; }
    Mode get_mode() const { return mode_; }
    ResampleKernel::Mode get_interpolation() const { return interpolation_; }

  private:
    std::shared_ptr<TextureHolder> overlay_;
    std::shared_ptr<TextureHolder> mask_;
    float opacity_;
    Mode mode_;
    ResampleKernel::Mode interpolation_;
};

}  // namespace tamsolen
