/*
 * Turns the vignette's part of the kept state into kernel arguments at each setup. The sliders
 * give the usual values, the mask view replaces exposure and opacity, and dragging the centre
 * replaces the edges as well.
 */
#include "processing/passes/vignette.h"

#include "gpu/math.h"

namespace tamsolen {

namespace {
// While the centre is dragged the mask is shown hard and dark, so the user sees where it lies.
constexpr float kShownInner = 0.0f;
constexpr float kShownOuter = 0.5f;
// Shared by the mask view and the drag.
constexpr float kShownExposure = -3.0f;
}  // namespace

VignetteKernel::VignetteKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : StateKernel(command_queue, kKernelName, state, source, destination, wait_until_completed,
                  library_path) {}

VignetteKernel::~VignetteKernel() = default;

void VignetteKernel::setup(CommandEncoder& encoder) {
    const State::Vignette& v = state.vignette;
    // The position's −1..1 onto texture coordinates.
    const math::float2 centre{(v.position.coord.x + 1.0f) * 0.5f, (v.position.coord.y + 1.0f) * 0.5f};
    const float size = v.gradient.size.get_normalized_value();
    const float feather = v.gradient.feather.get_normalized_value();
    // Size 0.5 and feather 0.2 give edges at 0.3 and 0.7. A feather above the size makes the inner
    // edge negative: 0.1 and 0.3 give −0.2.
    float inner = size - feather, outer = size + feather;
    float exposure = v.mask_view.mode ? kShownExposure : v.exposure.value;
    float opacity = v.mask_view.mode ? 1.0f : v.opacity.get_normalized_value();
    // Comes after the mask view's choice, so a drag wins when both are on.
    if (v.position.in_progress) {
        inner = kShownInner;
        outer = kShownOuter;
        exposure = kShownExposure;
        opacity = 1.0f;
    }
    // The slider's −100..100 as −1..1.
    const float ratio = (v.ratio.get_normalized_value() - 0.5f) * 2.0f;
    using Args = tsln::kl::args::Vignette;
    // A position of (0, 0) arrives here as (0.5, 0.5), the middle of the texture.
    encoder.set(Args::centre, centre);
    encoder.set(Args::inner, inner);
    encoder.set(Args::outer, outer);
    encoder.set(Args::exposure, exposure);
    encoder.set(Args::ratio, ratio);
    encoder.set(Args::opacity, opacity);
}

}  // namespace tamsolen
