/*
 * Keeps a fitted copy of the overlay ready ahead of drawing, so that encoding a frame only binds
 * it. The fit needs both a destination and an overlay, and it is attempted whenever either is
 * given, so they can arrive in any order. Drawing options are read at encoding time and never
 * cause a refit.
 */
#include "gpu/passes/overlay.h"

#include "gpu/math.h"

namespace tamsolen {

OverlayKernel::OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination,
                             const std::shared_ptr<TextureHolder>& overlay, Options options,
                             ResampleKernel::Mode interpolation, bool wait_until_completed,
                             const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      overlay_(overlay),
      interpolation_(interpolation),
      options_(options) {
    // Called explicitly because the base constructor cannot reach this class's set_destination
    // override.
    resize_overlay();
}

OverlayKernel::OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& overlay,
                             Options options, ResampleKernel::Mode interpolation, bool wait_until_completed,
                             const std::string& library_path)
    : OverlayKernel(command_queue, nullptr, nullptr, overlay, options, interpolation, wait_until_completed,
                    library_path) {}

OverlayKernel::OverlayKernel(const void* command_queue, Options options, ResampleKernel::Mode interpolation,
                             bool wait_until_completed, const std::string& library_path)
    : OverlayKernel(command_queue, nullptr, nullptr, nullptr, options, interpolation, wait_until_completed,
                    library_path) {}

OverlayKernel::~OverlayKernel() = default;

void OverlayKernel::setup(CommandEncoder& encoder) {
    // Without a fitted copy no overlay argument is bound.
    if (!resized_) return;
    using Args = tsln::kl::args::OverlayImage;
    encoder.set(Args::overlay, resized_);
    encoder.set(Args::opacity, options_.param);
    encoder.set(Args::premultiplied, options_.flag1);
    encoder.set(Args::use_alpha, options_.flag2);
    math::float2 offset;
    offset[0] = offset_[0];
    offset[1] = offset_[1];
    encoder.set(Args::offset, offset);
}

void OverlayKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    Kernel::set_destination(destination);
    resize_overlay();
}

void OverlayKernel::set_overlay(const std::shared_ptr<TextureHolder>& overlay) {
    // Compared by pointer: new content in the same texture does not trigger a refit.
    if (overlay == overlay_) return;
    overlay_ = overlay;
    // Dropped first because resize_overlay() returns early for a null overlay, which would leave
    // the old copy being drawn.
    resized_.reset();
    resize_overlay();
}

void OverlayKernel::set_options(Options options) {
    options_ = options;
}

void OverlayKernel::set_interpolation(ResampleKernel::Mode interpolation) {
    interpolation_ = interpolation;
}

void OverlayKernel::resize_overlay() {
    const auto destination = get_destination();
    if (!destination || !overlay_) return;
    const size_t wd = destination->get_width(), hd = destination->get_height();
    const size_t wo = overlay_->get_width(), ho = overlay_->get_height();
    // Both overlay sides serve as divisors below.
    if (wd == 0 || hd == 0 || wo == 0 || ho == 0) return;
    // The fit depends on the sizes alone: a new destination of the same size keeps it.
    if (resized_ && fitted_for_ == Fit{overlay_.get(), wd, hd}) return;

    // The axis that limits the scale takes the frame's size exactly and the other one its share, in
    // integers: a floating scale can fall a hair short and lose a whole row or column.
    size_t wr, hr;
    // Compares wd / wo with hd / ho by cross-multiplying. A 400x300 overlay in a 1920x1080 frame
    // takes the else branch: hr 1080, wr 400 * 1080 / 300 = 1440, offset (240, 0). The lower bound
    // of 1 keeps thin overlays alive: 4000x1 in 100x100 would get height 0.
    if (wd * ho <= hd * wo) {
        wr = wd;
        hr = std::max<size_t>(1, std::min(hd, ho * wd / wo));
    } else {
        hr = hd;
        wr = std::max<size_t>(1, std::min(wd, wo * hd / ho));
    }

    // Format and other properties follow the overlay; only the size changes.
    TextureDesc desc = overlay_->get_desc();
    desc.width = wr;
    desc.height = hr;
    resized_ = desc.make(get_command_queue());
    ResampleKernel resample(get_command_queue(), overlay_, resized_, interpolation_, get_wait_completed(),
                            get_library_path());
    resample.process();
    // Centred along both axes: the one that fits exactly gets 0.
    offset_ = {float(wd - wr) * 0.5f, float(hd - hr) * 0.5f};
    // Recorded last, when copy and offset both belong to this fit; the early return above relies
    // on it.
    fitted_for_ = {overlay_.get(), wd, hd};
}

}  // namespace tamsolen
