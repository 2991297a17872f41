#pragma once

// Draws an overlay image over the frame ("kernel_overlay_image"). The overlay is scaled uniformly to
// the largest size that fits inside the destination, resampled once into a fitted copy, and centred.
// The copy is refitted only when the overlay or the destination's size changes. Without an overlay
// the frame passes through.

#include <array>
#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/passes/resample_kernel.h"
#include "metallib/arguments/overlay.h"

namespace tamsolen {

class OverlayKernel : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::OverlayImage>();

    // What the drawing function is given; the false-colour scale uses (1, false, true).
    struct Options {
        float param = 1.0f;
        bool flag1 = false;
        bool flag2 = false;
    };

    OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination,
                  const std::shared_ptr<TextureHolder>& overlay, Options options,
                  ResampleKernel::Mode interpolation, bool wait_until_completed,
                  const std::string& library_path);
    OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& overlay, Options options,
                  ResampleKernel::Mode interpolation, bool wait_until_completed,
                  const std::string& library_path);
    OverlayKernel(const void* command_queue, Options options, ResampleKernel::Mode interpolation,
                  bool wait_until_completed, const std::string& library_path);
    ~OverlayKernel() override;

    void setup(CommandEncoder& encoder) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    void set_overlay(const std::shared_ptr<TextureHolder>& overlay);
    void set_options(Options options);
    // Used from the next fit on.
    void set_interpolation(ResampleKernel::Mode interpolation);
    void resize_overlay();

    // The fitted copy (empty before a fit) and where its first texel lies in the destination.
    std::shared_ptr<TextureHolder> get_resized() const { return resized_; }
    std::array<float, 2> get_offset() const { return offset_; }

  private:
    // What the fitted copy was made for.
    struct Fit {
        const TextureHolder* overlay = nullptr;
        size_t width = 0, height = 0;
        bool operator==(const Fit&) const = default;
    };

    std::shared_ptr<TextureHolder> overlay_;
    std::shared_ptr<TextureHolder> resized_;
    ResampleKernel::Mode interpolation_;
    Options options_;
    std::array<float, 2> offset_{};
    Fit fitted_for_;
};

}  // namespace tamsolen
