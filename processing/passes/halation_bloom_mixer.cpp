/*
 * Renders each enabled effect into a layer of its own and merges the layers with the source in a
 * single mixer dispatch. A run allocates the layers, lets the two passes fill them from an edited
 * copy of the state, and then runs the base kernel, whose arguments setup() binds. The layers live
 * only as long as the run.
 */
#include "processing/passes/halation_bloom_mixer.h"

#include "processing/passes/bloom.h"
#include "processing/passes/halation.h"

namespace tamsolen {

namespace {

// The layers are worked in half floats.
constexpr TextureDesc::PixelFormat kLayerFormat = TextureDesc::rgba16float;

struct Release {
    HalationBloomMixer* mixer;
    ~Release() { mixer->free_textures(); }
};

}  // namespace

HalationBloomMixer::HalationBloomMixer(const void* command_queue, const State& state,
                                       const std::shared_ptr<TextureHolder>& source,
                                       const std::shared_ptr<TextureHolder>& destination,
                                       bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path) {
    update_state(state);
}

HalationBloomMixer::~HalationBloomMixer() = default;

void HalationBloomMixer::update_state(const State& new_state) {
    // The views are saved before the copy's flags are forced, so get_state() returns the forced
    // flags. Handing that state back in would lose the pages' own views.
    bloom_mask_view = new_state.bloom.mask_view.mode;
    halation_mask_view = new_state.halation.mask_view.mode;
    state = new_state;
    state.bloom.mask_view.mode = true;
    state.halation.mask_view.mode = false;
}

void HalationBloomMixer::alloc_textures() {
    // Starting from empty layers matters: process() decides by the layer, not by the state,
    // whether a pass runs, and an effect switched off must not find an old layer.
    free_textures();
    const auto source = get_source();
    if (!source) return;
    TextureDesc desc = source->get_desc();
    desc.pixel_format = kLayerFormat;
    const void* queue = get_command_queue();
    if (state.bloom.enabled) bloom_layer = desc.make(queue);
    if (state.halation.enabled) halation_layer = desc.make(queue);
}

void HalationBloomMixer::free_textures() {
    bloom_layer.reset();
    halation_layer.reset();
}

void HalationBloomMixer::process() {
    const auto source = get_source();
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();

    const Release release{this};
    alloc_textures();
    // Both passes read the same source and write separate layers, so neither depends on the
    // other's result.
    if (halation_layer)
        HalationKernel(queue, state, nullptr, nullptr, wait, library).process(source, halation_layer);
    if (bloom_layer)
        FilmBloomKernel(queue, state, nullptr, nullptr, wait, library).process(source, bloom_layer);
    Kernel::process();
}

void HalationBloomMixer::process(const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

void HalationBloomMixer::setup(CommandEncoder& e) {
    using Args = tsln::kl::args::HalationBloomMixer;
    // A layer that was not made is left unbound; the enabled flags tell the mixer function which
    // effects are on.
    if (bloom_layer) e.set(Args::bloom_layer, bloom_layer);
    if (halation_layer) e.set(Args::halation_layer, halation_layer);
    e.set(Args::bloom_enabled, state.bloom.enabled);
    e.set(Args::halation_enabled, state.halation.enabled);
    e.set(Args::bloom_mask_view, bloom_mask_view);
    e.set(Args::halation_mask_view, halation_mask_view);
}

void HalationBloomMixer::set_source(const std::shared_ptr<TextureHolder>& source) {
    Kernel::set_source(source);
}

}  // namespace tamsolen
