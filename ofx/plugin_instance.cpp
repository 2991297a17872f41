/*
 * Drives an effect instance from its parameters to a rendered frame. The constructor makes the
 * pages' contexts and marks in the state which of them exist; after that, the state is passed
 * through the contexts in processing order, each one working on what the previous returned, and
 * then through the state processor. A render does this for its own time and hands the result to a
 * Processor, with a reduced copy for thumbnails. Parameter changes pass through the same contexts,
 * and some buttons also start helper applications.
 */
#include "ofx/plugin_instance.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <new>
#include <stdexcept>
#include <utility>

#include "foundation/log.h"
#include "gpu/installation.h"
#include "gpu/texture.h"
#include "ofx/contexts.h"
#include "ofx/processor.h"
#include "ofx/registration.h"

namespace tamsolen::ofx {

// A static member, so all instances share this one lock; being recursive, it can be taken again by
// the thread that holds it.
std::recursive_mutex Interaction::mutex;

namespace {

// Where state preset files for the helper applications go.
const std::string _tamsolen_state_temp_dir = "/tmp/";

constexpr const char* kExportButton = "exportButton";
// The buttons that start the profile fetcher; the pages then read their profile lists again.
constexpr const char* kProfileButtons[] = {"filmDownloadButton", "printDownloadButton",
                                           "cameraDownloadButton", "updateButton"};

constexpr const char* kRenderError = " *** Plugin::render error:  %s";
constexpr const char* kRenderClip = " *** Plugin::render: %p";
constexpr const char* kRenderFormat = " *** Plugin::render: depth = %i, component = %i";
constexpr const char* kUnknown = "unknown";

// Render windows some hosts ask for while they build their interface, not for a picture.
constexpr std::pair<int, int> kSkippedWindows[] = {{200, 180}, {550, 500}};

using plugin::Group;
using plugin::Page;

// The order in which the pages are created.
constexpr Page kCreationOrder[] = {
    Page::input,          Page::film_profile, Page::film_compression, Page::film_expand, Page::film_print,
    Page::monitor_colors, Page::grain,        Page::halation,         Page::bloom,       Page::vignette,
    Page::film_breath,    Page::gate_weave,   Page::output,           Page::export_lut,  Page::blur,
    Page::color_checker,
};
// The order in which the pages see the state.
constexpr Page kProcessingOrder[] = {
    Page::input,         Page::film_profile,   Page::film_compression,
    Page::film_expand,   Page::film_print,     Page::halation,
    Page::bloom,         Page::grain,          Page::vignette,
    Page::film_breath,   Page::gate_weave,     Page::blur,
    Page::color_checker, Page::monitor_colors, Page::output,
    Page::export_lut,
};

// The state's page flags for the first mask, for the pages this instance has: a bit whose page is
// not part of the build adds nothing, so the state keeps that record out of the picture.
void set_presence(State& s, Group group, const std::map<Page, std::shared_ptr<EffectContext>>& made) {
    // A page counts as present only if its context was really made: make_context can leave a null
    // entry in the map.
    auto has = [&made](Page page) {
        const auto it = made.find(page);
        return it != made.end() && it->second != nullptr;
    };
    // The camera and ca_reduction records need the page and also their own bit in the mask.
    // Without the page those two are left as they were, and the whole input record is marked
    // absent instead.
    if (has(Page::input)) {
        s.input.enabled = true;
        s.input.camera.present = plugin::any(group, Group::camera);
        s.input.ca_reduction.present = plugin::any(group, Group::ca_reduction);
    } else {
        s.input.present = false;
    }
    s.film.present = has(Page::film_profile);
    s.film_compression.present = has(Page::film_compression);
    s.expand.present = has(Page::film_expand);
    // One page stands behind three records, each with its own test of the mask, so the page can
    // exist while one of them is absent.
    const bool print = has(Page::film_print);
    s.print.present = print && plugin::print_correction_defined(group);
    s.print.color_head.present = print && plugin::color_head_defined(group);
    s.print.print_media.present = print && plugin::any(group, Group::print_media);
    s.output.false_colors.present = has(Page::monitor_colors);
    s.grain.present = has(Page::grain);
    s.halation.present = has(Page::halation);
    s.bloom.present = has(Page::bloom);
    s.vignette.present = has(Page::vignette);
    s.film_breath.present = has(Page::film_breath);
    s.gate_weave.present = has(Page::gate_weave);
    s.output.present = has(Page::output);
    s.blur.present = has(Page::blur);
    s.color_checker.present = has(Page::color_checker);
}

// Tells whether the clip has the one format render accepts for its output; `clip` must not be
// null.
bool is_float_rgba(OFX::Clip* clip) {
    return clip->getPixelDepth() == OFX::eBitDepthFloat &&
           clip->getPixelComponents() == OFX::ePixelComponentRGBA;
}

}  // namespace

Interaction::Interaction(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user,
                         const std::string& label, plugin::Group group, plugin::Group group2,
                         const std::string& prefix, SeedSource seed_source)
    : OFX::ImageEffect(handle),
      group(group),
      group2(group2),
      state_processor(std::move(seed_source)),
      label(label),
      user(std::move(user)),
      prefix(prefix) {
    // Two orders are at work: the contexts are created in one and stored in the other. The map
    // holds them in between, and a page that was not made leaves a null in `contexts`, which is
    // why the loops over it test each entry.
    std::map<Page, std::shared_ptr<EffectContext>> made;
    for (Page page : kCreationOrder) made[page] = make_context(page, group, group2, this->user, this);
    // Done before the first update, since the contexts receive and return this same state from
    // then on.
    set_presence(state, group, made);
    for (Page page : kProcessingOrder) contexts.push_back(made[page]);

    // The parameter is one of two classes, depending on what the host offered when it was defined,
    // so at most one of the two pointers is set.
    if (paramExists(names::precision)) {
        if (getParamType(names::precision) == OFX::eChoiceParam) {
            precision_index = fetchChoiceParam(names::precision);
        } else {
            precision = fetchStrChoiceParam(names::precision);
        }
    }
    output_clip = fetchClip(names::output_clip);
    source_clip = fetchClip(names::source_clip);

    // Gives the instance a complete, processed state before any render or parameter change. It
    // needs the contexts and the precision pointers from above.
    update_state(OFX::RenderArguments{});
}

Interaction::~Interaction() = default;

bool Interaction::isIdentity(const OFX::IsIdentityArguments&, OFX::Clip*&, double&) {
    return false;
}

// The string choice is compared by its text and the index choice by its option number. With
// neither parameter, the answer is false, which means no half precision.
bool Interaction::get_precision() const {
    if (precision) return precision->getValue() == names::precision_half;
    return precision_index && precision_index->getValue() == names::precision_half_option;
}

// Reads the parameters at the time in `args` into the member state, without processing it. Each
// context receives the state the one before it returned, so the order of `contexts` matters.
void Interaction::rebuild_state(const OFX::RenderArguments& args) {
    for (const auto& context : contexts)
        if (context) state = context->update_state(state, args);
    state.input.precision_half = get_precision();
}

void Interaction::update_state(const OFX::RenderArguments& args) {
    rebuild_state(args);
    state_processor.process(state);
}

// The member state is rebuilt but not processed here; the features are switched off in a copy, so
// the next full render does not inherit the thumbnail's reductions.
State Interaction::thumbnail_state(const OFX::RenderArguments& args) {
    rebuild_state(args);
    State thumbnail = state;
    // Must come before processing, so that whatever process derives is based on the reduced state.
    switch_off_for_thumbnail(thumbnail);
    state_processor.process(thumbnail);
    return thumbnail;
}

// Processes the state as it stands, without reading the parameters again.
void Interaction::render_state(const OFX::RenderArguments&) {
    state_processor.process(state);
}

helpers::Environment Interaction::helper_environment() {
    helpers::Environment environment;
    environment.installation_path = get_installation_path();
    environment.gpu_lib_path = device::get_lib_path();
    environment.preset_folder = _tamsolen_state_temp_dir;
    // The callback holds a bare pointer to this instance, so it must not be called after the
    // instance is gone.
    environment.report_error = [this](const std::string& text) {
        sendMessage(OFX::Message::eMessageError, text, text);
    };
    return environment;
}

void Interaction::open_lut_generator() {
    helpers::open_lut_generator(helper_environment(), state, user);
}

void Interaction::open_profile_fetcher() {
    helpers::open_profile_fetcher(helper_environment(), group, user);
}

// The two kinds of button do their own work first; then, whatever the name, the precision is read
// again and each context is told of the change.
void Interaction::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (name == kExportButton) {
        // The preset holds the parameters as they are now: the export page's own settings do not
        // make the host render, so the last render's state need not have them.
        OFX::RenderArguments now;
        now.time = args.time;
        now.renderScale = args.renderScale;
        rebuild_state(now);
        open_lut_generator();
    } else if (std::find(std::begin(kProfileButtons), std::end(kProfileButtons), name) !=
               std::end(kProfileButtons)) {
        open_profile_fetcher();
        // The selectors are brought up to date before changed_param runs below, so the pages
        // handle the button with their new lists in place.
        for (const auto& context : contexts)
            if (context) state = context->update_selectors(state, args, name);
    }
    state.input.precision_half = get_precision();
    for (const auto& context : contexts)
        if (context) state = context->changed_param(state, args, name);
}

// Uses the system's seed source; the constructor below takes one from the caller instead, and both
// get their label, masks and prefix from the registration.
Plugin::Plugin(OfxImageEffectHandle handle, const std::shared_ptr<platform::User>& user)
    : Plugin(handle, user, system_seed_source()) {}

Plugin::Plugin(OfxImageEffectHandle handle, const std::shared_ptr<platform::User>& user,
               SeedSource seed_source)
    : Interaction(handle, user, registration::label, registration::group, registration::group2,
                  registration::identifier_prefix, std::move(seed_source)) {}

// For callers that bring their own label, masks and prefix; the seed source is left to the default
// of the Interaction constructor.
Plugin::Plugin(OfxImageEffectHandle handle, const std::shared_ptr<platform::User>& user,
               const std::string& label, plugin::Group group, plugin::Group group2, const std::string& prefix)
    : Interaction(handle, user, label, group, group2, prefix) {}

Plugin::~Plugin() = default;

// Returns false for a window to be skipped. Only the size counts, not the position, and both sides
// must match: x from 100 to 300 with y from 0 to 180 gives 200 by 180 and is skipped, while 200 by
// 181 is rendered.
bool Plugin::check_rendering(const OFX::RenderArguments& args) {
    const int width = args.renderWindow.x2 - args.renderWindow.x1;
    const int height = args.renderWindow.y2 - args.renderWindow.y1;
    for (const auto& [w, h] : kSkippedWindows)
        if (width == w && height == h) return false;
    return true;
}

OfxStatus Plugin::render_frame(const State& frame, const OFX::RenderArguments& args) {
    // A Processor lives for one frame only, whereas `kept_film` belongs to the instance and is
    // there again for the next one.
    Processor processor(this, frame, &kept_film);
    processor.set_context(source_clip, output_clip, args).process();
    return processor.status();
}

// Failures inside the try block are turned into a message and a status, and only the last line
// passes the status on. A skipped window returns before that, with nothing drawn and no error.
void Plugin::render(const OFX::RenderArguments& args) {
    if (!check_rendering(args)) return;
    auto report = [this](const char* text) {
        log::print(kRenderError, text);
        sendMessage(OFX::Message::eMessageError, text, text);
    };
    OfxStatus status = kOfxStatOK;
    try {
        // Checked before any state is built, so an unusable output costs no work. The throw is
        // caught by the handlers below, like any other failure of the render.
        if (!output_clip || !is_float_rgba(output_clip)) {
            log::print(kRenderClip, static_cast<void*>(output_clip));
            if (output_clip)
                log::print(kRenderFormat, int(output_clip->getPixelDepth()),
                           int(output_clip->getPixelComponents()));
            OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
        }
        // thumbnail_state returns an already processed state, whereas the full render processes
        // the member state first and then draws from it.
        if (is_thumbnail_render(source_clip, args)) {
            status = render_frame(thumbnail_state(args), args);
        } else {
            update_state(args);
            status = render_frame(state, args);
        }
    } catch (const texture::memory_exception& e) {
        report(e.what());
        status = kOfxStatErrMemory;
    } catch (const std::bad_alloc& e) {
        report(e.what());
        status = kOfxStatErrMemory;
    } catch (const std::runtime_error& e) {
        report(e.what());
        status = kOfxStatFailed;
    } catch (const std::exception& e) {
        report(e.what());
        status = kOfxStatFailed;
    } catch (...) {
        // An exception of unknown type has no text to read, so the log gets a fixed word instead.
        log::print(kRenderError, kUnknown);
        sendMessage(OFX::Message::eMessageError, "", "");
        status = kOfxStatFailed;
    }
    // The message has gone out; the status tells the host that this frame is not a good one (the
    // support layer turns it into the action's return value).
    OFX::throwSuiteStatusException(status);
}

}  // namespace tamsolen::ofx
