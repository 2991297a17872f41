/*
 * Builds the halation glow in three half-float textures at analysis height and lays it over the
 * full-size frame. A run allocates the textures, sends them through the inner kernels in a fixed
 * order, since the textures are rewritten in place and reused, and releases them on exit. The
 * inner kernels take their parameters from callbacks that read the pass's state and textures when
 * they are called, so a new state needs no copying into them. The base class's destination slot
 * holds the resampled source; the picture's real destination is a member of this class.
 */
#include "processing/passes/halation.h"

#include <cmath>
#include <stdexcept>

#include "foundation/error.h"
#include "gpu/passes/convolution.h"
#include "gpu/passes/morph_kernel.h"

namespace tamsolen {

namespace {

using Halation = State::Halation;

// The three gains go into `first` with alpha at 0, and `third` flags red and green alone, so the
// blue gain is stored while blue's flag stays 0.
ChannelsDesc::Transform log_linear(float red, float green, float blue) {
    ChannelsDesc::Transform t;
    t.kind = 0;
    t.first = {red, green, blue, 0.0f};
    t.second = {1.0f, 1.0f, 1.0f, 0.0f};
    t.third = {1, 1, 0, 0};
    t.direction = TSLN_ToStream;
    t.third_in_use = true;
    return t;
}

// Analysis textures are worked in half floats.
constexpr TextureDesc::PixelFormat kAnalysisFormat = TextureDesc::rgba16float;
// The Gaussian blurs reach far: the glow's tail is what makes it read as light.
constexpr float kBlurAccuracy = 1e-8f;
// The global diffusion's share of the mask radius.
constexpr float kGlobalSpread = 0.7734f;

float n(const State::Limits& l) {
    return l.get_normalized_value();
}

// Released on the way out, whether the work finished or a dispatch failed.
struct Release {
    HalationKernel* pass;
    // Destructors are noexcept by default, so an exception escaping free_textures() here would end
    // the program.
    ~Release() { pass->free_textures(); }
};

}  // namespace

const ChannelsDesc::Transform halation_log_linear_tree_solver = log_linear(6.35f, 4.35f, 4.0f);
const ChannelsDesc::Transform halation_log_linear_tree_amp = log_linear(3.35f, 2.35f, 1.0f);

HalationKernel::HalationKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : ResampleKernel(command_queue, source, nullptr, ResampleKernel::bilinear, wait_until_completed,
                     library_path),
      state(state),
      destination(destination) {
    // Shared by the mask and contrast kernels. Like the layer callback it holds a raw `this`, so
    // neither kernel may run after the pass is gone.
    const auto emission = [this](CommandEncoder& e) {
        using Args = tsln::kl::args::HalationEmission;
        e.set(Args::low, n(this->state.halation.exposure.low));
        e.set(Args::high, n(this->state.halation.exposure.high));
    };
    layer_kernel = std::make_shared<Kernel>(command_queue, kLayerKernelName, nullptr, nullptr,
                                            wait_until_completed, library_path);
    layer_kernel->encoder = [this](CommandEncoder& e) {
        using Args = tsln::kl::args::HalationLayer;
        const Halation& h = this->state.halation;
        // The textures are looked up at encoding time because they do not exist yet when the
        // callback is made, and are replaced between runs.
        e.set(Args::picture, resampled_source);
        e.set(Args::contrast, blurred_contrast);
        e.set(Args::mask, mask);
        e.set(Args::mask_view, h.mask_view.mode);
        e.set(Args::opacity, n(h.opacity));
        e.set(Args::threshold, n(h.exposure.threshold));
        e.set(Args::low, n(h.exposure.low));
        e.set(Args::high, n(h.exposure.high));
        e.set(Args::global_diffusion, n(h.global_diffusion));
        // The divisor is 1 at the lowest power, which gives 1, and grows from there: one unit
        // above the minimum gives 1 / 2 = 0.5. It cannot reach zero while the power stays at or
        // above its minimum.
        e.set(Args::inverse_power, 1.0f / (n(h.power) - h.power.normalized_min + 1.0f));
        e.set(Args::blue_compensation, n(h.blue_compensation));
        e.set(Args::power, n(h.power));
    };
    mask_kernel = std::make_shared<Kernel>(command_queue, kMaskKernelName, nullptr, nullptr,
                                           wait_until_completed, library_path);
    mask_kernel->encoder = emission;
    contrast_kernel = std::make_shared<Kernel>(command_queue, kContrastKernelName, nullptr, nullptr,
                                               wait_until_completed, library_path);
    contrast_kernel->encoder = emission;
    // The blend runs on the pass's own queue, wait flag and library, like every inner kernel.
    blend_kernel = std::make_shared<BlendKernel>(command_queue, 0.0f, TSLN_BlendingNormal,
                                                 ResampleKernel::bicubic, wait_until_completed, library_path);
    // Qualified on purpose: this class's own set_destination() would overwrite the final
    // destination. The texture is still null here; alloc_textures() sets the slot again.
    Kernel::set_destination(resampled_source);
}

HalationKernel::~HalationKernel() = default;

void HalationKernel::update_state(const State& new_state) {
    state = new_state;
}

float HalationKernel::get_basic_size() const {
    const float size = state.halation.basic_size;
    return std::isfinite(size) && size > 0.0f ? size : kDefaultBasicSize;
}

TextureDesc HalationKernel::make_resample_desc() const {
    const auto source = get_source();
    if (!source) return TextureDesc{};
    TextureDesc desc = source->get_desc();
    const float height = float(desc.height);
    // A 3840 x 2160 source with a basic size of 1080 gets scale 0.5, hence 1920 x 1080; a 720-line
    // source keeps its size. A height of zero makes the quotient infinite, and the cap turns it
    // into 1.
    const float scale = std::min(get_basic_size() / height, 1.0f);
    // Never below one texel, however small the analysis height.
    desc.width = std::max<size_t>(size_t(float(desc.width) * scale), 1);
    desc.height = std::max<size_t>(size_t(height * scale), 1);
    desc.mem_flags = MemoryDesc::device_only;
    return desc;
}

std::shared_ptr<TextureHolder> HalationKernel::make_resample_texture() const {
    if (!get_source()) return nullptr;
    return make_resample_desc().make(get_command_queue());
}

void HalationKernel::get_relations(float& x, float& y) const {
    const Halation& h = state.halation;
    const float basic = get_basic_size();
    // Before the textures are allocated k is 1, so the radii of a small source are right only
    // after alloc_textures().
    const float height = resampled_source ? float(resampled_source->get_height()) : basic;
    const float k = height / basic;
    x = n(h.local_diffusion) * (n(h.smoothness) / 3.0f + 1.0f) * k + n(h.global_diffusion) * kGlobalSpread;
    y = n(h.hue) * x;
}

size_t HalationKernel::get_dilation_size() const {
    // A lower high exposure widens the mask: 1 gives 4, 0.5 gives 1 + 4 = 5, and 0 gives 7. Values
    // above 1 turn negative and are clamped, since converting a negative float to size_t is
    // undefined.
    const float spread = std::floor((1.0f - n(state.halation.exposure.high)) * 3.0f);
    return size_t(std::max(spread, 0.0f)) + 4;
}

void HalationKernel::alloc_textures() {
    if (!get_source()) {
        free_textures();
    } else {
        TextureDesc desc = make_resample_desc();
        desc.pixel_format = kAnalysisFormat;
        const void* queue = get_command_queue();
        // Textures of the right size are kept, so a caller may allocate ahead of process().
        // Comparing width and height is enough, as the format is the same for all three.
        for (auto* texture : {&blurred_contrast, &resampled_source, &mask}) {
            if (*texture && (*texture)->get_width() == desc.width && (*texture)->get_height() == desc.height)
                continue;
            *texture = desc.make(queue);
        }
    }
    Kernel::set_destination(resampled_source);
}

void HalationKernel::free_textures() {
    resampled_source.reset();
    mask.reset();
    blurred_contrast.reset();
    // Nor do the inner kernels keep any of them alive.
    Kernel::set_destination(nullptr);
    for (const auto& kernel :
         {layer_kernel, mask_kernel, contrast_kernel, std::shared_ptr<Kernel>(blend_kernel)}) {
        kernel->set_source(nullptr);
        kernel->set_destination(nullptr);
    }
    blend_kernel->set_overlay(nullptr);
}

void HalationKernel::process() {
    const auto source = get_source();
    if (!source || !destination)
        throw std::runtime_error(
            error_string("%s needs a source and a destination texture", kLayerKernelName));
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    const Halation& h = state.halation;
    const float smoothness = n(h.smoothness);
    // At power 0 this is 1 and leaves both the red and green gains and the radii unscaled.
    const float amplify = n(h.power) + 1.0f;

    // Declared before the allocation, so that textures already made are released when a later one
    // fails.
    const Release release{this};
    alloc_textures();
    // These are references to the members, so they add no owner that would outlast
    // free_textures().
    const auto& P = resampled_source;
    const auto& M = mask;
    const auto& L = blurred_contrast;

    ResampleKernel::process();                                // the source into P
    ErodeKernel(queue, P, L, 1, 1, wait, library).process();  // P eroded into L
    // L is only scratch space up to this blend; the contrast kernel overwrites it further down.
    blend_kernel->set_opacity(smoothness);
    blend_kernel->set_overlay(L);
    blend_kernel->process(P, P);
    mask_kernel->process(source, M);
    DilateKernel(queue, M, M, get_dilation_size(), 1, wait, library).process();

    // A copy of the process-wide encoding: the amplify scales this blur's copy alone.
    ChannelsDesc::Transform solver = halation_log_linear_tree_solver;
    // Blue keeps its gain. With power 0.5 the red gain becomes 6.35 * 1.5 = 9.525.
    solver.first[0] *= amplify;
    solver.first[1] *= amplify;
    float x = 0.0f, y = 0.0f;
    get_relations(x, y);
    GaussianBlur blur(queue, std::array<float, 4>{x, y, 0.0f, 0.0f}, solver, TSLN_EdgeClamp, kBlurAccuracy,
                      wait, library);
    blur.process(M, M);
    // Must come before the last blend, which replaces the contents of P.
    contrast_kernel->process(P, L);
    blur.process(L, L);
    // The second, wider blur of the contrast layer: at amplify 1.5 a radius of 6 becomes 9. The
    // mask has been blurred by now, so changing the blur object does not affect it.
    blur.set_transform(halation_log_linear_tree_amp);
    blur.set_radius(std::array<float, 4>{amplify * x, amplify * y, 0.0f, 0.0f});
    blur.process(L, L);

    // P is eroded into a snapshot of its own and blended from there, so that the blend never reads
    // (through its interpolating filter) texels it has already written.
    {
        TextureDesc desc = P->get_desc();
        const auto snapshot = desc.make(queue);
        ErodeKernel(queue, P, snapshot, 1, 1, wait, library).process();
        blend_kernel->set_opacity(smoothness);
        blend_kernel->set_overlay(snapshot);
        blend_kernel->process(source, P);
    }
    // Comes last because its callback binds P, L and M in their final form.
    layer_kernel->process(source, destination);
}

void HalationKernel::process(const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

// The final destination, not the base class's slot, which holds the resampled source.
std::shared_ptr<TextureHolder> HalationKernel::get_destination() const {
    return destination;
}

void HalationKernel::set_source(const std::shared_ptr<TextureHolder>& source) {
    Kernel::set_source(source);
}

void HalationKernel::set_destination(const std::shared_ptr<TextureHolder>& new_destination) {
    destination = new_destination;
}

}  // namespace tamsolen
