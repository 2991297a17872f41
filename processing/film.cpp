/*
 * Assembles the film look as a chain of passes and runs it on a source and a destination texture.
 * Film nests two chains: Base holds the look, and Post holds the output blend, the gate weave and
 * the monitoring views. The "present" flags of a State decide at construction which passes exist,
 * and update_state then uses the "enabled" flags to decide which of them run. Film::process
 * chooses the textures each chain reads and writes, so that extra copies are avoided where
 * possible. KeptFilm holds one finished Film between renders: take hands it out or builds a new
 * one, and give_back strips its frames and stores it again.
 */
#include "processing/film.h"

#include <cstdint>
#include <utility>

#include "foundation/singleton.h"
#include "gpu/colour/colour_spaces.h"
#include "state/settings.h"

namespace tamsolen::processor {

using Output = State::Output;

namespace {
// The grain page's generator choices.
constexpr std::int32_t kAnalogueGrain = 0;
constexpr std::int32_t kDigitalGrain = 1;

// Whether a process of the chain would run any of its items.
bool any_enabled(const Filter& chain) {
    // The chain's length is not asked for: the walk ends at the first index without an item.
    for (int i = 0; chain.get_item_at(i); ++i)
        if (chain.is_enable(i)) return true;
    return false;
}
}  // namespace

// Base::update_state uses this to switch its two stream transforms, so that a look with none of
// these effects on leaves out the conversion.
bool look_on(const State& s) {
    return s.input.ca_reduction.enabled || s.expand.enabled || s.print.enabled ||
           s.print.color_head.enabled || s.film.enabled || s.grain.enabled || s.bloom.enabled ||
           s.halation.enabled || s.vignette.enabled || s.film_breath.enabled;
}

// Having the camera section enabled is not enough; the input space must also be the camera kind.
bool camera_profile_on(const State& s) {
    return s.input.space.type == TSLN_CameraInput && s.input.camera.enabled;
}

// With the print profile line_id the film switch alone decides, and the film profile's normalize
// flag is not consulted. With another print profile that flag is required, and either the film or
// the print may ask for it. So with film off, print on and normalize set, the result is false for
// line_id and true otherwise.
bool film_normalize_on(const State& s) {
    if (s.print.print_media.profile.id == Settings::Main::Print::line_id) return s.film.enabled;
    return s.film.profile.normalize && (s.film.enabled || s.print.enabled);
}

// Describes Cineon log as a space carried by a pair of lookup tables, one per direction, with the
// transform function left empty. Base turns it into a pass through the shared singleton.
cineon_print_space::cineon_print_space() {
    type = TSLN_TransformSpace;
    expandable = false;
    transform_func = {};
    transform_lut.is_identity = false;
    transform_lut.forward = ocio::CineonLog::forward::lut::params;
    transform_lut.inverse = ocio::CineonLog::inverse::lut::params;
    id.assign(kId);
    name.assign(kName);
}

// The order of the add calls is the running order, so moving a block changes the picture. Each
// pass is built with null textures; only the chain itself is given the source and destination.
Base::Base(const void* command_queue, const State& state, bool, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    name = kName;
    const auto& input = state.input;

    // Both stream transforms are made together or not at all, from the same input space. The first
    // is added here and the second at the very end, so they enclose every other pass of the chain.
    if (input.camera.present && input.present) {
        input_transform =
            std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, input.space, TSLN_FromStream,
                                              1.0f, wait_until_completed, library_path);
        output_transform =
            std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, input.space, TSLN_ToStream,
                                              1.0f, wait_until_completed, library_path);
        // The second argument is the pass's starting switch, and the third says whether it may run
        // in place.
        add(input_transform, input.space_active, true);
    }

    // The look's passes join here, in their running order, as they are built.
    const bool camera = input.present && input.camera.present;
    if (camera) {
        camera_exposure_kernel = std::make_shared<CameraExposureComp>(command_queue, state, nullptr, nullptr,
                                                                      wait_until_completed, library_path);
        add(camera_exposure_kernel, true, true);
        camera_profile_kernel = std::make_shared<CameraProfileKernel>(command_queue, state, nullptr, nullptr,
                                                                      wait_until_completed, library_path);
        add(camera_profile_kernel, true, true);
    }
    if (input.present && state.film_compression.present) {
        film_compression_kernel = std::make_shared<FilmCompression>(command_queue, state, nullptr, nullptr,
                                                                    wait_until_completed, library_path);
        add(film_compression_kernel, true, true);
    }
    if (input.present && input.ca_reduction.present) {
        // Reads around every texel only in its analysis textures, so it also runs in place.
        ca_reduction_kernel = std::make_shared<CAReductionKernel>(command_queue, state, nullptr, nullptr,
                                                                  wait_until_completed, library_path);
        add(ca_reduction_kernel, true, false);
    }
    if (input.present) {
        wb_kernel = std::make_shared<WBKernel>(command_queue, state, nullptr, nullptr, wait_until_completed,
                                               library_path);
        add(wb_kernel, true, true);
    }
    // Halation and bloom read around their texels and so work from textures of their own; with both
    // pages present one mixer runs them side by side on the same picture.
    const bool halation = state.halation.present, bloom = state.bloom.present;
    // At most one of the three pointers is set: the mixer when both pages are present, otherwise
    // the single kernel of the page that is. Later code tests the pointers and so needs no copy of
    // this choice.
    if (halation && bloom) {
        halation_bloom_mixer = std::make_shared<HalationBloomMixer>(command_queue, state, nullptr, nullptr,
                                                                    wait_until_completed, library_path);
        add(halation_bloom_mixer, true, false);
    } else if (halation) {
        halation_kernel = std::make_shared<HalationKernel>(command_queue, state, nullptr, nullptr,
                                                           wait_until_completed, library_path);
        add(halation_kernel, true, false);
    } else if (bloom) {
        bloom_kernel = std::make_shared<FilmBloomKernel>(command_queue, state, nullptr, nullptr,
                                                         wait_until_completed, library_path);
        add(bloom_kernel, true, false);
    }
    if (state.vignette.present) {
        vignette_kernel = std::make_shared<VignetteKernel>(command_queue, state, nullptr, nullptr,
                                                           wait_until_completed, library_path);
        add(vignette_kernel, true, true);
    }
    if (state.grain.present) {
        // Both grain passes exist while the page does; its generator choice decides which runs. Each
        // reads texels around the one it writes, from textures of its own.
        film_grain_kernel = std::make_shared<FilmGrainKernel>(command_queue, state, nullptr, nullptr,
                                                              wait_until_completed, library_path);
        scan_grain_kernel = std::make_shared<ScanGrainKernel>(command_queue, state, nullptr, nullptr,
                                                              wait_until_completed, library_path);
        // A type that is neither of the two leaves both grain passes switched off.
        add(film_grain_kernel, state.grain.type == kAnalogueGrain, false);
        add(scan_grain_kernel, state.grain.type == kDigitalGrain, false);
    }
    if (state.print.present) {
        film_print_kernel = std::make_shared<FilmPrintKernel>(command_queue, state, nullptr, nullptr,
                                                              wait_until_completed, library_path);
        add(film_print_kernel, true, true);
    }
    if (state.film.present) {
        film_profile_kernel = std::make_shared<FilmProfileKernel>(command_queue, state, nullptr, nullptr,
                                                                  wait_until_completed, library_path);
        // Built after the profile, run before it.
        film_normalize_kernel = std::make_shared<FilmNormalizeKernel>(command_queue, nullptr, nullptr, false,
                                                                      wait_until_completed, library_path);
        // The normalise pass is added first because the film profile has to work on its result.
        add(film_normalize_kernel, true, true);
        add(film_profile_kernel, true, true);
    }
    // The print profile and the Cineon transform need the print media page as well as the print
    // page, so a print without media has neither.
    if (state.print.present && state.print.print_media.present) {
        print_profile_kernel = std::make_shared<FilmPrintProfileKernel>(
            command_queue, state, nullptr, nullptr, wait_until_completed, library_path);
        add(print_profile_kernel, true, true);
        cineon_print_transform = std::make_shared<StreamTransform>(
            command_queue, nullptr, nullptr, SimpleSingleton<cineon_print_space>::Instance(), TSLN_FromStream,
            1.0f, wait_until_completed, library_path);
        // Starts switched off; update_state turns it on when the print asks for the Cineon space.
        add(cineon_print_transform, false, true);
    }
    if (state.expand.present) {
        film_expand_kernel = std::make_shared<FilmExpandKernel>(command_queue, state, nullptr, nullptr,
                                                                wait_until_completed, library_path);
        add(film_expand_kernel, true, true);
    }
    // Serves two pages, so either one is reason enough to build it. The switch in update_state
    // joins the same two with an "or".
    if (state.print.color_head.present || state.film_breath.present) {
        color_head_kernel = std::make_shared<ColorHeadKernel>(command_queue, state, nullptr, nullptr,
                                                              wait_until_completed, library_path);
        add(color_head_kernel, false, true);
    }
    if (state.film_breath.present || state.print.present) {
        film_saturation_kernel = std::make_shared<FilmSaturationKernel>(
            command_queue, state, nullptr, nullptr, wait_until_completed, library_path);
        add(film_saturation_kernel, true, true);
    }

    // Has to be the last add, since it undoes the conversion made at the head of the chain. The
    // pointer is null when there is no camera input.
    if (output_transform) add(output_transform, state.output.space_active, true);
}

// Pushes a new State into the passes that exist and sets their switches; it never builds or
// removes one. A State with other "present" flags therefore needs a new chain, which is why serves
// compares whole states.
void Base::update_state(const State& state) {
    const bool look = look_on(state);
    // The stream transforms are only switched here and get no new input space, so they keep
    // working with the space given at construction.
    set_enable(input_transform, state.input.space_active && look);
    // Each pass takes the new state before it is switched.
    auto update = [&](const auto& pass, bool enabled) {
        // Skips a pass whose page was absent at construction.
        if (!pass) return;
        pass->update_state(state);
        set_enable(pass, enabled);
    };
    update(film_compression_kernel, state.film_compression.enabled);
    // Both camera passes take the state before either is switched; the profile only while in use.
    const bool profile_on = camera_profile_on(state);
    if (camera_exposure_kernel) camera_exposure_kernel->update_state(state);
    // While the profile is off it keeps the state it last took. It catches up in the same call
    // that switches it on, before it can run.
    if (camera_profile_kernel && profile_on) camera_profile_kernel->update_state(state);
    set_enable(camera_exposure_kernel, state.input.enabled);
    set_enable(camera_profile_kernel, profile_on);
    update(ca_reduction_kernel, state.input.ca_reduction.enabled);
    update(wb_kernel, state.input.enabled);
    // The mixer takes every state, so that its own copy of the two switches follows them (an effect
    // switched off stops running); it stays on and passes the picture through when both are off.
    if (halation_bloom_mixer) {
        halation_bloom_mixer->update_state(state);
        if (state.halation.enabled || state.bloom.enabled) set_enable(halation_bloom_mixer, true);
    }
    update(halation_kernel, state.halation.enabled);
    update(bloom_kernel, state.bloom.enabled);
    update(vignette_kernel, state.vignette.enabled);
    // Film breath also works through the print passes. With breath on and print off, the print,
    // saturation and colour head passes run as far as they were built, while the print profile
    // stays off because it asks for the print switch itself.
    const bool print_on = state.print.enabled || state.film_breath.enabled;
    update(film_print_kernel, print_on);
    update(film_saturation_kernel, print_on);
    // The two conditions exclude each other, so at most one grain pass runs. Both still take the
    // state, so changing the type needs no rebuild.
    update(film_grain_kernel, state.grain.enabled && state.grain.type == kAnalogueGrain);
    update(scan_grain_kernel, state.grain.enabled && state.grain.type == kDigitalGrain);
    // This pass is built without a State and takes none here; only its switch follows the
    // settings.
    set_enable(film_normalize_kernel, film_normalize_on(state));
    update(film_profile_kernel, state.film.enabled);
    // The print switch alone is not enough: the chosen media profile must also exist.
    update(print_profile_kernel, state.print.enabled && state.print.print_media.profile.is_exist);
    set_enable(cineon_print_transform, state.print.enabled && state.print.cineon_print_space);
    update(color_head_kernel, state.print.color_head.enabled || state.film_breath.enabled);
    update(film_expand_kernel, state.expand.enabled);
    // Shares the look condition with the input transform but has its own space_active flag, so one
    // of the two can run without the other.
    set_enable(output_transform, look && state.output.space_active);
}

// Collects the texts of the three profile passes in the order camera, film, print. Empty texts are
// left out, so an empty vector means there is nothing to report.
std::vector<std::string> Base::take_warnings() {
    std::vector<std::string> warnings;
    // Only a pass in use has something to say.
    auto take = [&](const auto& pass) {
        if (pass && is_enable(pass))
            if (std::string text = pass->take_warning(); !text.empty()) warnings.push_back(std::move(text));
    };
    take(camera_profile_kernel);
    take(film_profile_kernel);
    take(print_profile_kernel);
    return warnings;
}

// Takes the picture in two roles: source is what the chain works on, and input is the untouched
// picture that only the output blend receives.
Post::Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& destination,
           const OverlaySettings&, bool wait_until_completed, const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path) {
    name = kName;
    // The output blend, gate weave and monitoring passes join here, in this order, as they are built.
    if (state.output.present) {
        output_blend_kernel = std::make_shared<OutputBlendKernel>(
            command_queue, state, input, nullptr, nullptr, wait_until_completed, library_path);
        add(output_blend_kernel, true, true);
    }
    if (state.gate_weave.present) {
        // The weave reads around every texel and so takes its input from a copy of its own; the
        // in-place flag steers only nested chains.
        gate_weave_kernel = std::make_shared<GateWeaveKernel>(command_queue, state, nullptr, nullptr,
                                                              wait_until_completed, library_path);
        add(gate_weave_kernel, true, false);
    }
    const Output& output = state.output;
    // One pair of stream transforms encloses both monitoring views, so it is built when either
    // view is present. It is separate from the pair in Base.
    if (output.false_colors.present || output.clipping_colors.present) {
        const auto& input = state.input;
        if (input.camera.present && input.present) {
            input_transform =
                std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, input.space,
                                                  TSLN_FromStream, 1.0f, wait_until_completed, library_path);
            output_transform =
                std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, input.space, TSLN_ToStream,
                                                  1.0f, wait_until_completed, library_path);
            add(input_transform, true, true);
        }
        // Both read only the texel they write (the legends come from images of their own), so they
        // run in place; the in-place flag steers only nested chains.
        if (output.false_colors.present) {
            false_colors_kernel = std::make_shared<FalseColorsKernel>(command_queue, source, nullptr,
                                                                      wait_until_completed, library_path);
            add(false_colors_kernel, true, false);
        }
        if (output.clipping_colors.present) {
            clipping_colors_kernel = std::make_shared<ClippingColorsKernel>(
                command_queue, source, nullptr, wait_until_completed, library_path);
            add(clipping_colors_kernel, true, true);
        }
        if (output_transform) add(output_transform, true, true);
    }
}

// Hands the new settings to the passes that were built. The stream transforms get no settings
// here, only switches, and those follow the monitoring views, not the look.
void Post::update_state(const State& state) {
    // The blend's switch is left as it was built: its opacity decides.
    if (output_blend_kernel) output_blend_kernel->update_state(state);
    if (gate_weave_kernel) gate_weave_kernel->update_state(state);
    set_enable(gate_weave_kernel, state.gate_weave.enabled);
    // Each monitoring view switches the transforms around it; the clipping view, present in every
    // state, comes last and so has the last word on them.
    const Output& output = state.output;
    if (false_colors_kernel) {
        false_colors_kernel->update_options({output.false_colors.scale_enabled});
        set_enable(false_colors_kernel, output.false_colors.enabled);
        set_enable(input_transform, output.false_colors.enabled);
        set_enable(output_transform, output.false_colors.enabled);
    }
    if (clipping_colors_kernel) {
        // The two levels go in with each state, also while the view is off, so they are current
        // when it is switched on.
        clipping_colors_kernel->update_options(
            {output.clipping_colors.low_level, output.clipping_colors.high_level});
        set_enable(clipping_colors_kernel, output.clipping_colors.enabled);
        set_enable(input_transform, output.clipping_colors.enabled);
        set_enable(output_transform, output.clipping_colors.enabled);
    }
}

// Replaces the picture the blend compares with. Film::set_source calls it, so that the blend does
// not keep mixing in an earlier frame.
void Post::set_input(const std::shared_ptr<TextureHolder>& input) {
    if (output_blend_kernel) output_blend_kernel->set_input(input);
}

// Both nested chains start with the same source and destination, and Post gets the source a second
// time as its blend input. The chain's own process, not this constructor, decides which textures
// are used in a render.
Film::Film(const void* command_queue, const State& state, bool flag,
           const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
           const OverlaySettings& overlay_settings, bool wait_until_completed,
           const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path),
      base(std::make_shared<Base>(command_queue, state, flag, source, destination, wait_until_completed,
                                  library_path)),
      post(std::make_shared<Post>(command_queue, state, source, source, destination, overlay_settings,
                                  wait_until_completed, library_path)) {
    name = kName;
    add(std::static_pointer_cast<Filter>(base), true, true);
    add(std::static_pointer_cast<Filter>(post), true, true);
    // The switches given while building are only provisional. Applying the same state at once
    // makes the chain ready to process without a separate update_state call.
    base->update_state(state);
    post->update_state(state);
}

Film::Film(const void* command_queue) : Film(command_queue, State{}, false) {}

void Film::update_state(const State& state) {
    base->update_state(state);
    post->update_state(state);
}

std::vector<std::string> Film::take_warnings() {
    return base->take_warnings();
}

// Tells whether the look may overwrite the source texture. That takes the caller's permission, no
// enabled pass that reads neighbouring texels, and no running output blend. The mixer counts
// whenever it was built, because update_state never switches it off.
bool Film::works_in_source() const {
    if (!source_writable) return false;
    // The passes that read around the texel they write need their source as it came.
    const Base& look = *base;
    auto reads_around = [&](const auto& pass) { return pass && look.is_enable(pass); };
    if (reads_around(look.ca_reduction_kernel) || reads_around(look.halation_kernel) ||
        reads_around(look.bloom_kernel) || reads_around(look.halation_bloom_mixer) ||
        reads_around(look.film_grain_kernel) || reads_around(look.scan_grain_kernel))
        return false;
    // The blend mixes the result with the original picture, which would be gone if the look had
    // been written over it.
    return !(post->output_blend_kernel && is_enable(post) && post->is_enable(post->output_blend_kernel));
}

// With nothing of Post running, no pass moves the picture on to the destination, so the result
// stays in the source.
bool Film::finishes_in_source() const {
    return works_in_source() && !(is_enable(post) && any_enabled(*post));
}

// The answer follows the current switches and textures, so ask after update_state and before
// release_frames, which clears both textures.
std::shared_ptr<TextureHolder> Film::get_result() const {
    return finishes_in_source() ? get_source() : get_destination();
}

// Picks the cheapest safe route for the textures, from the switches and from whether the
// destination is truly separate. If the look may write the source, it runs there and Post carries
// the result over. If only one chain has work, that chain goes straight from source to
// destination. The remaining cases, such as grain together with gate weave, fall to the general
// Filter::process.
Filter& Film::process(bool emplace) {
    const auto source = get_source();
    const auto destination = get_destination();
    if (emplace || !source) return Filter::process(emplace);
    const bool look = is_enable(base) && any_enabled(*base);
    const bool after_look = is_enable(post) && any_enabled(*post);
    // Two different holders can wrap the same memory, so the memory is compared as well as the
    // pointers. The descriptions must match too, otherwise the general route is taken.
    const bool another_destination = destination && destination != source &&
                                     source->get_memory() != destination->get_memory() &&
                                     source->get_desc() == destination->get_desc();
    // With no pass after the look no destination is needed, and if the look has nothing enabled
    // either, the source is already the result and no work is done. Otherwise Post needs a
    // separate texture to write.
    if (works_in_source() && (!after_look || another_destination)) {
        if (look) base->process(source, source, true);
        // The first pass after the look reads the source and writes the destination.
        if (after_look) post->process(source, destination, true);
        return *this;
    }
    // The look runs in place after its first pass, so its first pass must not read the texture it
    // writes; so do the passes after it.
    if (look && !after_look && another_destination) {
        base->process(source, destination, true);
        return *this;
    }
    // With the look idle, running Base would only copy the picture, so Post reads the source
    // directly.
    if (!look && after_look && another_destination) {
        post->process(source, destination, true);
        return *this;
    }
    if (!look && !after_look && another_destination) {
        // A look that runs nothing copies its source into its destination, once.
        base->process(source, destination, true);
        return *this;
    }
    // Reached when both chains have work but the source must stay intact, or when the destination
    // is missing, shares the source's memory or has another description.
    return Filter::process(emplace);
}

// Drops the frame textures from the passes, both nested chains and this object, so that a stored
// Film does not keep a finished frame alive. The return value says whether the Film may be kept
// for another render.
bool Film::release_frames() {
    for (Filter* chain : {static_cast<Filter*>(base.get()), static_cast<Filter*>(post.get())}) {
        for (int i = 0; chain->get_item_at(i); ++i) {
            // The plain textures of the pass, whatever the pass does with a texture it is given.
            if (const auto item = chain->get_item_at(i); item && *item) {
                (*item)->Kernel::set_source(nullptr);
                (*item)->Kernel::set_destination(nullptr);
            }
        }
        // The qualified call names Filter's own version, so an override in a derived chain is
        // bypassed.
        chain->Filter::set_source(nullptr);
        chain->Filter::set_destination(nullptr);
    }
    // Film::set_source is bypassed here, so the blend's input has to be cleared separately below.
    Filter::set_source(nullptr);
    Filter::set_destination(nullptr);
    post->set_input(nullptr);

    const Base& look = *base;
    auto may_run = [](const Filter& chain, const auto& pass) { return pass && chain.is_enable(pass); };
    // False as soon as one of these passes is switched on. Since the mixer stays on once built, a
    // Film with both the halation and bloom pages present always answers false.
    return !(may_run(look, look.ca_reduction_kernel) || may_run(look, look.halation_kernel) ||
             may_run(look, look.bloom_kernel) || may_run(look, look.halation_bloom_mixer) ||
             may_run(look, look.film_grain_kernel) || may_run(look, look.scan_grain_kernel) ||
             may_run(*post, post->false_colors_kernel) || may_run(*post, post->clipping_colors_kernel));
}

// Permission from the caller to overwrite the source. It affects both process and the texture
// get_result names, so set it before either.
void Film::set_source_writable(bool writable) {
    source_writable = writable;
}

// The blend holds its own reference to the picture, so both have to change together.
void Film::set_source(const std::shared_ptr<TextureHolder>& source) {
    Filter::set_source(source);
    post->set_input(source);
}

// Tells whether a chain built from one state can render another after a mere update_state. The
// fields overwritten below are allowed to differ; the rest must be equal. If only the print
// exposure changes from 0.5 to 1.0, it is set back to 0.5 and the states match, while a changed
// grain type makes them differ. A field may join this list only if update_state carries it fully
// into the passes.
bool serves(const State& built, const State& next) {
    // Both compared as assigned, as the print compares its states.
    State from, moved;
    from = built;
    moved = next;
    moved.print.exposure = built.print.exposure;
    moved.print.tonal_contrast.value = built.print.tonal_contrast.value;
    moved.print.color_head = built.print.color_head;
    moved.gate_weave.translate_x = built.gate_weave.translate_x;
    moved.gate_weave.translate_y = built.gate_weave.translate_y;
    moved.gate_weave.angle = built.gate_weave.angle;
    moved.gate_weave.scale = built.gate_weave.scale;
    return moved == from;
}

KeptFilm::KeptFilm(std::string library_path) : library_path(std::move(library_path)) {}

KeptFilm::~KeptFilm() = default;

// Gives the caller a Film of its own: the stored one leaves the slot under the lock, so two
// callers cannot receive the same object. Pair it with give_back, or the next take has to build
// again.
std::shared_ptr<Film> KeptFilm::take(const void* queue, const State& state) {
    std::shared_ptr<Film> kept;
    {
        std::lock_guard lock(mutex);
        // The queue must be the very one the passes were built for, since they hold on to it from
        // construction.
        if (film && command_queue == queue && serves(built, state)) kept = std::move(film);
        // A stored Film that does not fit is dropped here, not saved for a later match; after a
        // successful move the slot is already empty.
        film.reset();
        // Noted for give_back, which stores the returned Film under this queue and state.
        taken_queue = queue;
        taken_state = state;
    }
    if (kept) {
        // Needed even after a match, because serves lets some values differ and the passes still
        // hold the old ones. It runs outside the lock, as does building a new Film.
        kept->update_state(state);
        return kept;
    }
    return std::make_shared<Film>(queue, state, false, nullptr, nullptr, OverlaySettings{},
                                  Command::WAIT_UNTIL_COMPLETED, library_path);
}

// Call it once the render no longer needs the textures, since they are released here. A null Film
// is ignored.
void KeptFilm::give_back(const std::shared_ptr<Film>& taken, bool failed) {
    if (!taken) return;
    // release_frames stands first so that it runs for a failed render too; with the operands
    // swapped, the short circuit would leave the frames attached.
    const bool keep = taken->release_frames() && !failed;
    std::lock_guard lock(mutex);
    if (!keep) return;
    // Film, queue and state are replaced together under one lock, so take never compares a Film
    // with another one's key.
    film = taken;
    command_queue = taken_queue;
    built = taken_state;
}

// A momentary answer: another thread may take or return the Film as soon as the lock is released.
bool KeptFilm::holds() const {
    std::lock_guard lock(mutex);
    return film != nullptr;
}

}  // namespace tamsolen::processor
