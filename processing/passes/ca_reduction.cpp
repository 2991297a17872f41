/*
 * Measures colour fringes on a reduced copy of the frame and corrects them at full size. process()
 * drives it all: the inherited resampling fills resampled_source, from which a blurred copy and an
 * edge map are made, and the overlay turns these into a mask stored in edges. The last kernel
 * reads the full-size source together with that mask and the averaged small picture. The order is
 * fixed, because edges and resampled_source are both overwritten along the way. The base's
 * destination is the small picture, while the member destination is the caller's target.
 */
#include "processing/passes/ca_reduction.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/error.h"
#include "gpu/passes/convolution.h"
#include "gpu/passes/morph_kernel.h"
#include "processing/passes/edges_detector.h"

namespace tamsolen {

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be visible in this file alone.
const ChannelsDesc::Transform ca_reduction_log_linear{
    0, {12.75f, 12.75f, 12.75f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1, 1, 1, 0}, TSLN_ToStream, true};

namespace {
constexpr TSLN_EdgeMode kBlurEdgeMode = static_cast<TSLN_EdgeMode>(0);
constexpr float kBlurAccuracy = 0.001f;
}  // namespace

CAReductionKernel::CAReductionKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination,
                                     bool wait_until_completed, const std::string& library_path)
    : ResampleKernel(command_queue, source, destination, bilinear, wait_until_completed, library_path),
      state(state),
      destination(destination) {
    // All three stay empty when there is no source yet; alloc_textures() makes them at the first
    // run that has one.
    resampled_source = make_resample_texture();
    edges = make_resample_texture();
    blurred_source = make_resample_texture();

    overlay_kernel = std::make_shared<Kernel>(command_queue, kOverlayKernelName, source, edges,
                                              wait_until_completed, library_path);
    // The callback looks the textures and settings up when it runs, so it follows update_state()
    // and any texture that alloc_textures() has remade.
    overlay_kernel->encoder = [this](CommandEncoder& e) {
        using Args = tsln::kl::args::CAReductionOverlay;
        e.set(Args::edges, edges);
        e.set(Args::blurred, blurred_source);
        e.set(Args::amount, get_overlay_amount());
        e.set(Args::reach, get_overlay_reach());
    };
    reduction_kernel = std::make_shared<Kernel>(command_queue, kReductionKernelName, source, destination,
                                                wait_until_completed, library_path);
    reduction_kernel->encoder = [this](CommandEncoder& e) {
        using Args = tsln::kl::args::CAReduction;
        // By the time this kernel runs, edges holds the dilated mask and resampled_source the
        // averaged colours, no longer the raw edge map and the plain reduction.
        e.set(Args::mask, edges);
        e.set(Args::average, resampled_source);
    };
}

CAReductionKernel::~CAReductionKernel() = default;

float CAReductionKernel::details() const {
    const float n = state.input.ca_reduction.details.get_normalized_value();
    // Written so that NaN also gives 0, since a comparison with NaN is false.
    return n > 0.0f ? n : 0.0f;
}

float CAReductionKernel::get_basic_size() const {
    const float size = state.input.ca_reduction.basic_size;
    return std::isfinite(size) && size > 0.0f ? size : kFallbackBasicSize;
}

float CAReductionKernel::get_blur_radius() const {
    return details();
}

float CAReductionKernel::get_overlay_amount() const {
    return state.input.ca_reduction.amount.get_normalized_value();
}

float CAReductionKernel::get_overlay_reach() const {
    return state.input.ca_reduction.details.get_normalized_value() * 0.25f;
}

// Details of 5 give ceil(2.5) + 1 = 4, and details of 0 give 1. Details of 100 would give 51, but
// on a 30 × 20 analysis picture the result is 30. The limit is applied before the conversion to
// size_t, so a huge float cannot overflow it.
size_t CAReductionKernel::get_saturation_average_size() const {
    const float size = std::trunc(std::ceil(details() * 0.5f) + 1.0f);
    const TextureDesc analysis = make_resample_desc();
    const float longest = float(std::max<size_t>({analysis.width, analysis.height, 1}));
    return size_t(std::min(size, longest));
}

TextureDesc CAReductionKernel::make_resample_desc() const {
    const auto source = get_source();
    if (!source) return TextureDesc{};
    TextureDesc desc = source->get_desc();
    // A 1920 × 1080 source with a basic size of 540 has scale 0.5 and is analysed at 960 × 540; a
    // source lower than the basic size keeps its own size.
    const float scale = std::min(get_basic_size() / float(desc.height), 1.0f);
    desc.width = std::max<size_t>(1, size_t(float(desc.width) * scale));
    desc.height = std::max<size_t>(1, size_t(float(desc.height) * scale));
    return desc;
}

std::shared_ptr<TextureHolder> CAReductionKernel::make_resample_texture() const {
    if (!get_source()) return nullptr;
    return make_resample_desc().make(get_command_queue());
}

void CAReductionKernel::alloc_textures() {
    if (!get_source()) return;
    const TextureDesc desc = make_resample_desc();
    // A texture of another size or format (a render at the other precision) is made anew.
    auto fit = [&](std::shared_ptr<TextureHolder>& texture) {
        if (!texture || texture->get_width() != desc.width || texture->get_height() != desc.height ||
            texture->get_pixel_format() != desc.pixel_format)
            texture = desc.make(get_command_queue());
    };
    fit(resampled_source);
    fit(edges);
    fit(blurred_source);
    // Directs the resample base to the small picture; the override in this class would change the
    // caller's target instead.
    Kernel::set_destination(resampled_source);
}

void CAReductionKernel::free_textures() {
    resampled_source.reset();
    edges.reset();
    blurred_source.reset();
}

void CAReductionKernel::process() {
    const auto source = get_source();
    // Both ends are checked first, so the analysis is not run for a correction that has nowhere to
    // go.
    if (!source || !destination)
        throw std::runtime_error(
            error_string("%s needs a source and a destination texture", kReductionKernelName));
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();

    alloc_textures();
    ResampleKernel::process();
    // The overlay reads this blurred copy through its callback, so it has to be ready before
    // overlay_kernel runs.
    GaussianBlur(queue, get_blur_radius(), ca_reduction_log_linear, kBlurEdgeMode, kBlurAccuracy, wait,
                 library)
        .process(resampled_source, blurred_source);
    EdgesDetector(queue, {kEdgeDetails, kEdgeRadius, kEdgeWidth, kEdgeStrength}, resampled_source, edges,
                  wait, library)
        .process();
    // The edge map is bound as an input and is also the destination, so from here on edges holds
    // the correction mask.
    overlay_kernel->process(resampled_source, edges);
    DilateKernel(queue, edges, edges, 1, 1, wait, library).process();
    // Averages in place and so destroys the plain reduction; the blur, the edge detector and the
    // overlay, which need it, must come earlier.
    SaturationAverage(queue, resampled_source, resampled_source, get_saturation_average_size(), 1, wait,
                      library)
        .process();
    reduction_kernel->process(source, destination);
    // After this the texture getters return empty pointers until the next allocation.
    free_textures();
}

void CAReductionKernel::process(const std::shared_ptr<TextureHolder>& source,
                                const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

void CAReductionKernel::set_source(const std::shared_ptr<TextureHolder>& source) {
    Kernel::set_source(source);
}

std::shared_ptr<TextureHolder> CAReductionKernel::get_destination() const {
    return destination;
}

void CAReductionKernel::set_destination(const std::shared_ptr<TextureHolder>& texture) {
    // The base's destination is left alone here; alloc_textures() sets it for the reduction.
    destination = texture;
}

}  // namespace tamsolen
