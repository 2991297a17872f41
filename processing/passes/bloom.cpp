/*
 * Three kernels build on each other to lay a glow over a frame. FilmBloomKernel::process() reduces
 * the source, derives an edge map and an emission layer from the small picture, combines and blurs
 * them, and writes the result over the full-size frame to final_destination. The emission layer
 * comes from a FilmBloomEmitterKernel built for that one call, which owns a FilmBloomInverseMask
 * in turn. The blending kernels get their parameters through encoder callbacks that read the
 * owner's members when they run, so settings and textures may change between calls. The bloom pass
 * releases its work textures whenever process() ends.
 */
#include "processing/passes/bloom.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/error.h"
#include "processing/passes/edges_detector.h"
#include "processing/passes/fast_blur.h"

namespace tamsolen {

namespace {

// The glow layers are worked in half floats.
constexpr TextureDesc::PixelFormat kGlowFormat = TextureDesc::rgba16float;

// The kernel is passed for its name alone, which goes into the error text. Callers run this check
// ahead of their first dispatch, so a missing texture stops the work before anything is written.
void require_textures(const Kernel& pass, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination) {
    if (!source || !destination)
        throw std::runtime_error(
            error_string("%s needs a source and a destination texture", pass.get_name().c_str()));
}

// Released on the way out, whether the work finished or a dispatch failed.
struct Release {
    // Not owned: a Release must not outlive the pass it points at, which holds for the local in
    // FilmBloomKernel::process().
    FilmBloomKernel* pass;
    ~Release() { pass->free_textures(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The inverse mask

FilmBloomInverseMask::FilmBloomInverseMask(const void* command_queue, float radius,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      radius(radius) {}

FilmBloomInverseMask::~FilmBloomInverseMask() = default;

// Writes the reversed picture to the destination and then blurs it there in place, so no extra
// texture is made here. The blur is built anew on each call, so a radius given to set_radius()
// applies from the next run.
void FilmBloomInverseMask::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    require_textures(*this, source, destination);
    execute([&](CommandEncoder& e) {
        using Args = tsln::kl::args::GlowReversedEdges;
        e.set(Args::source, source);
        e.set(Args::destination, destination);
        e.set(Args::inverse, true);
        return CommandEncoder::Size{destination->get_width(), destination->get_height(),
                                    destination->get_depth()};
    });
    FastBlur(get_command_queue(), nullptr, nullptr, radius, get_wait_completed(), get_library_path())
        .process(destination, destination);
}

void FilmBloomInverseMask::process(const std::shared_ptr<TextureHolder>& source,
                                   const std::shared_ptr<TextureHolder>& destination) {
    // The qualified name matters: a plain process(source, destination) would call this same
    // override again without end.
    Kernel::process(source, destination);
}

// ---------------------------------------------------------------------------------------------
// The emitter

FilmBloomEmitterKernel::FilmBloomEmitterKernel(const void* command_queue, Options options,
                                               const std::shared_ptr<TextureHolder>& source,
                                               const std::shared_ptr<TextureHolder>& destination,
                                               bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      options(options) {
    // Stays empty when the kernel is built without a source, as FilmBloomKernel::process() builds
    // it; process() makes the texture once a source is known.
    inverse_mask_texture = make_resampled_texture();
    // The textures given to this kernel and to the two below are only starting values, since
    // process() hands each of them its textures again on every run.
    inverse_mask =
        std::make_shared<FilmBloomInverseMask>(command_queue, options.inverse_mask_radius, destination,
                                               inverse_mask_texture, wait_until_completed, library_path);
    brightness_kernel = std::make_shared<Kernel>(command_queue, kBrightnessKernelName, destination,
                                                 destination, wait_until_completed, library_path);
    // The callback holds a bare this, so the emitter must stay at one address while the callback
    // can run. Writing this->options is needed because the constructor's parameter hides the
    // member and is not captured. A brightness of 0.4 reaches the function as 0.4 × 2.5 = 1.
    brightness_kernel->encoder = [this](CommandEncoder& e) {
        e.set(tsln::kl::args::GlowBrightness::brightness, this->options.brightness * kBrightnessGain);
    };
    inverse_mask_blender = std::make_shared<Kernel>(command_queue, kInverseMaskBlenderName, destination,
                                                    destination, wait_until_completed, library_path);
    // Reads the member at encoding time, so a mask texture that process() has replaced is used
    // without rebuilding the blender.
    inverse_mask_blender->encoder = [this](CommandEncoder& e) {
        e.set(tsln::kl::args::GlowBlendInverseMask::inverse_mask, inverse_mask_texture);
    };
}

FilmBloomEmitterKernel::~FilmBloomEmitterKernel() = default;

std::shared_ptr<TextureHolder> FilmBloomEmitterKernel::make_resampled_texture() const {
    const auto source = get_source();
    if (!source) return nullptr;
    return source->get_desc().make(get_command_queue());
}

// The threshold result goes to the destination, the mask is made from it, and then the destination
// is blurred, brightened and blended with the mask, each time in place. The mask alone needs a
// texture of its own, because the last step reads it beside the destination.
void FilmBloomEmitterKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    require_textures(*this, source, destination);
    // The whole description is compared, so a change of size or of format both lead to a new mask
    // texture, while an unchanged source keeps the old one.
    if (!inverse_mask_texture || inverse_mask_texture->get_desc() != source->get_desc())
        inverse_mask_texture = make_resampled_texture();
    execute([&](CommandEncoder& e) {
        using Args = tsln::kl::args::GlowUpperThreshold;
        e.set(Args::source, source);
        e.set(Args::destination, destination);
        e.set(Args::threshold, options.threshold);
        e.set(Args::falloff, options.falloff);
        return CommandEncoder::Size{destination->get_width(), destination->get_height(),
                                    destination->get_depth()};
    });
    // update_options() changes nothing but options, so the radius has to be passed on before the
    // mask is made.
    inverse_mask->set_radius(options.inverse_mask_radius);
    // Must come before the blur below: the mask is meant to follow the thresholded light, and
    // afterwards the destination holds only its spread form.
    inverse_mask->process(destination, inverse_mask_texture);
    FastBlur(get_command_queue(), nullptr, nullptr, options.diffusion_radius, get_wait_completed(),
             get_library_path())
        .process(destination, destination);
    brightness_kernel->process(destination, destination);
    inverse_mask_blender->process(destination, destination);
}

void FilmBloomEmitterKernel::process(const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

// ---------------------------------------------------------------------------------------------
// The bloom pass

FilmBloomKernel::FilmBloomKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : ResampleKernel(command_queue, source, nullptr, ResampleKernel::box_average, wait_until_completed,
                     library_path),
      final_destination(destination) {
    // The work textures are still empty at this point; process() supplies the real ones to both
    // blenders.
    glow_mask_blender = std::make_shared<Kernel>(command_queue, kGlowMaskBlenderName, emission_texture,
                                                 resampled_texture, wait_until_completed, library_path);
    glow_mask_blender->encoder = [this](CommandEncoder& e) {
        e.set(tsln::kl::args::GlowMaskBlender::edges, edges_texture);
    };
    glow_blender = std::make_shared<Kernel>(command_queue, kGlowBlenderName, smoothed_texture, destination,
                                            wait_until_completed, library_path);
    glow_blender->encoder = [this](CommandEncoder& e) {
        using Args = tsln::kl::args::GlowBlender;
        // The member is read, not the constructor's parameter of the same name, so the values
        // follow update_state().
        const State::Bloom& b = this->state.bloom;
        // The full-size source is bound separately as the frame, because this kernel's own source
        // is the small smoothed glow.
        e.set(Args::frame, get_source());
        e.set(Args::emission, emission_texture);
        e.set(Args::mask_view, b.mask_view.mode);
        e.set(Args::lights_mask_level, b.lights_mask_level.get_normalized_value());
        e.set(Args::impact, b.impact.get_normalized_value());
        e.set(Args::saturation, b.saturation.get_normalized_value());
    };
    // Here state means the parameter; until this call copies it, the member is merely
    // default-constructed.
    update_state(state);
}

FilmBloomKernel::~FilmBloomKernel() = default;

void FilmBloomKernel::update_state(const State& new_state) {
    state = new_state;
}

// NaN, infinity, zero and negative sizes all give 1080, which keeps the scale in
// make_resample_desc() meaningful; a setting of 720 passes unchanged.
float FilmBloomKernel::get_basic_size() const {
    const float size = state.bloom.basic_size;
    return std::isfinite(size) && size > 0.0f ? size : kDefaultBasicSize;
}

FilmBloomEmitterKernel::Options FilmBloomKernel::get_emitter_options() const {
    const State::Bloom& b = state.bloom;
    const float depth = b.bloom.get_diffusion_depth();
    // Options is filled by position, so reordering its float fields would swap settings without a
    // compile error. The mask radius grows with the diffusion: a depth of 20 and an edge radius of
    // 0.5 give 10.
    return {b.bloom.thresholds.get_upper(), depth, b.bloom.brightness_amplify.get_normalized_value(),
            depth * b.bloom.inverse_mask.edge_radius, b.falloff.get_normalized_value()};
}

float FilmBloomKernel::get_glow_radius() const {
    return state.bloom.get_smoothness();
}

TextureDesc FilmBloomKernel::make_resample_desc() const {
    const auto source = get_source();
    if (!source) return TextureDesc{};
    TextureDesc desc = source->get_desc();
    const float height = float(desc.height);
    // The cap at 1 keeps small frames from being enlarged. With a basic size of 1080, a 3840 ×
    // 2160 source has scale 0.5 and becomes 1920 × 1080, while 1280 × 720 would have 1.5 and so
    // keeps its size.
    const float scale = std::min(get_basic_size() / height, 1.0f);
    // Never below one texel, however small the working height.
    desc.width = std::max<size_t>(size_t(float(desc.width) * scale), 1);
    desc.height = std::max<size_t>(size_t(height * scale), 1);
    desc.mem_flags = MemoryDesc::device_only;
    return desc;
}

std::shared_ptr<TextureHolder> FilmBloomKernel::make_resample_texture() const {
    if (!get_source()) return nullptr;
    return make_resample_desc().make(get_command_queue());
}

void FilmBloomKernel::alloc_textures() {
    if (get_source()) {
        const TextureDesc desc = make_resample_desc();
        TextureDesc glow = desc;
        // The emission and smoothed layers are half floats whatever the source holds; the reduced
        // picture and the edge map keep the source's format.
        glow.pixel_format = kGlowFormat;
        const void* queue = get_command_queue();
        auto fit = [&](std::shared_ptr<TextureHolder>& texture, const TextureDesc& d) {
            if (!texture || texture->get_width() != d.width || texture->get_height() != d.height)
                texture = d.make(queue);
        };
        fit(resampled_texture, desc);
        fit(smoothed_texture, glow);
        fit(edges_texture, desc);
        fit(emission_texture, glow);
    }
    // Aims the inherited reduction at the small picture. The qualified call is essential, since
    // this class's own set_destination() would replace final_destination instead.
    Kernel::set_destination(resampled_texture);
}

// The source and final_destination stay set, so the pass can run again; alloc_textures() then
// makes the four textures anew.
void FilmBloomKernel::free_textures() {
    resampled_texture.reset();
    smoothed_texture.reset();
    edges_texture.reset();
    emission_texture.reset();
    // Nor do the inner kernels keep any of them alive.
    Kernel::set_destination(nullptr);
    glow_mask_blender->set_source(nullptr);
    glow_mask_blender->set_destination(nullptr);
    glow_blender->set_source(nullptr);
    glow_blender->set_destination(nullptr);
}

void FilmBloomKernel::process() {
    const auto source = get_source();
    // Reports a missing destination under the last blender's name before any texture is made. A
    // missing source is left to the reduction below.
    if (source && !final_destination) require_textures(*glow_blender, source, final_destination);
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    const State::Bloom& b = state.bloom;

    // Declared ahead of the allocation, so a failure partway through it also releases what was
    // already made.
    const Release release{this};
    alloc_textures();
    ResampleKernel::process();  // the source reduced into the working picture

    const EdgesDetector::Options edges{b.edges_mask.details_radius.get_normalized_value(),
                                       b.edges_mask.edge_radius, b.edges_mask.edge_width,
                                       b.edges_mask.edge_strength};
    // The edge map and the emission layer both read the plain reduced picture, so both must be
    // finished before the mask blender writes to that texture.
    EdgesDetector(queue, edges, nullptr, nullptr, wait, library).process(resampled_texture, edges_texture);
    FilmBloomEmitterKernel(queue, get_emitter_options(), nullptr, nullptr, wait, library)
        .process(resampled_texture, emission_texture);
    // resampled_texture changes its role here: it now receives the glow held back along the edges,
    // which the next blur reads.
    glow_mask_blender->process(emission_texture, resampled_texture);
    FastBlur(queue, nullptr, nullptr, get_glow_radius(), wait, library)
        .process(resampled_texture, smoothed_texture);
    glow_blender->process(smoothed_texture, final_destination);
}

void FilmBloomKernel::process(const std::shared_ptr<TextureHolder>& source,
                              const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

// During a run the base's destination is the reduced picture, so callers are given the frame's
// real target instead.
std::shared_ptr<TextureHolder> FilmBloomKernel::get_destination() const {
    return final_destination;
}

void FilmBloomKernel::set_source(const std::shared_ptr<TextureHolder>& source) {
    Kernel::set_source(source);
}

void FilmBloomKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    // Kept apart from the base's destination, which alloc_textures() and free_textures() overwrite
    // on every run.
    final_destination = destination;
}

}  // namespace tamsolen
