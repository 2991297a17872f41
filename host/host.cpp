/*
 * Acts as the host side of the OpenFX image effect API: it loads a plug-in bundle, tells the
 * plug-in what the host supports and sends it actions. Work flows from opening the bundle through
 * load, describe, describe in context and instance creation to renders, edits and overlay events,
 * with later stages copying what earlier ones stored. Main-entry actions pass through
 * PluginState::call, which makes the core current and records the status; overlay actions take a
 * parallel path. Plug-in edits wait in a queue until the outermost action ends. Instances point
 * into their plug-in's state and the core, so they must be destroyed first.
 */
#include "host/host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "host/host_objects.h"

namespace tamsolen::host {

namespace detail {

namespace {

// Rounds of plug-in edits answered with further plug-in edits before the host stops listening.
constexpr int kMaxChangeRounds = 64;

Property strings(std::initializer_list<const char*> values) {
    std::vector<std::string> v;
    for (const char* s : values) v.emplace_back(s);
    return Property::of_strings(std::move(v));
}

}  // namespace

// Takes the mutex itself. Code that already holds it, such as release_unreleased_images, appends
// to the records directly instead.
void Core::record_action(const std::string& action, OfxStatus status) {
    std::lock_guard lock(mutex);
    records.actions.push_back({action, status});
}

void Core::record_problem(const std::string& text) {
    std::lock_guard lock(mutex);
    records.problems.push_back(text);
}

// Rebuilds the whole set from the options. The Host constructor calls it once, and the first load
// of a plug-in calls it again, so options changed between the two still reach that plug-in, while
// edits made straight to the property set are replaced.
void Core::build_host_props() {
    PropertySet& s = host_props;
    s = PropertySet();
    s.owner = this;
    s.define(kOfxPropType, strings({kOfxTypeImageEffectHost}));
    s.define(kOfxPropName, Property::of_strings({options.name}));
    s.define(kOfxPropLabel, Property::of_strings({options.label}));
    s.define(kOfxPropVersion,
             Property::of_ints({options.version_major, options.version_minor, options.version_micro}));
    s.define(kOfxPropVersionLabel, Property::of_strings({options.version_label}));
    s.define(kOfxPropAPIVersion, Property::of_ints({1, 5}));
    s.define(kOfxImageEffectHostPropIsBackground, Property::of_ints({1}));
    s.define(kOfxImageEffectPropSupportsOverlays, Property::of_ints({1}));
    s.define(kOfxImageEffectPropSupportsMultiResolution, Property::of_ints({1}));
    s.define(kOfxImageEffectPropSupportsTiles, Property::of_ints({0}));
    s.define(kOfxImageEffectPropTemporalClipAccess, Property::of_ints({0}));
    s.define(kOfxImageEffectPropSupportedComponents, strings({kOfxImageComponentRGBA}));
    s.define(kOfxImageEffectPropSupportedContexts,
             strings({kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    s.define(kOfxImageEffectPropSupportedPixelDepths, strings({kOfxBitDepthFloat}));
    s.define(kOfxImageEffectPropSupportsMultipleClipDepths, Property::of_ints({0}));
    s.define(kOfxImageEffectPropSupportsMultipleClipPARs, Property::of_ints({0}));
    s.define(kOfxImageEffectPropSetableFrameRate, Property::of_ints({0}));
    s.define(kOfxImageEffectPropSetableFielding, Property::of_ints({0}));
    s.define(kOfxImageEffectInstancePropSequentialRender, Property::of_ints({0}));
    s.define(kOfxImageEffectHostPropNativeOrigin, strings({kOfxHostNativeOriginBottomLeft}));
    s.define(kOfxParamHostPropSupportsCustomAnimation, Property::of_ints({0}));
    s.define(kOfxParamHostPropSupportsStringAnimation, Property::of_ints({1}));
    s.define(kOfxParamHostPropSupportsBooleanAnimation, Property::of_ints({1}));
    s.define(kOfxParamHostPropSupportsChoiceAnimation, Property::of_ints({1}));
    s.define(kOfxParamHostPropSupportsStrChoice, Property::of_ints({1}));
    s.define(kOfxParamHostPropSupportsStrChoiceAnimation, Property::of_ints({1}));
    s.define(kOfxParamHostPropSupportsCustomInteract, Property::of_ints({0}));
    // By OpenFX convention -1 means there is no limit on the number of parameters.
    s.define(kOfxParamHostPropMaxParameters, Property::of_ints({-1}));
    s.define(kOfxParamHostPropMaxPages, Property::of_ints({0}));
    s.define(kOfxParamHostPropPageRowColumnCount, Property::of_ints({0, 0}));
    // The GPU support flags are the strings "true" and "false", not integers. gpu_args reads the
    // same option at render time, so changing it after load can make the render arguments disagree
    // with what the plug-in was told here.
    s.define(kOfxImageEffectPropMetalRenderSupported, strings({options.metal_render ? "true" : "false"}));
    s.define(kOfxImageEffectPropOpenCLRenderSupported, strings({"false"}));
    s.define(kOfxImageEffectPropCudaRenderSupported, strings({"false"}));
    s.define(kOfxImageEffectPropCudaStreamSupported, strings({"false"}));
    s.define(kOfxImageEffectPropOpenGLRenderSupported, strings({"false"}));
    s.define(kOfxImageEffectPropCPURenderSupported, strings({"true"}));
    // Runs after the defines so that a listed name ends up absent from the set, which lets a
    // caller see how a plug-in copes with a host that lacks it.
    for (const std::string& name : options.missing_host_properties) s.remove(name);
    ofx_host.host = s.handle();
    ofx_host.fetchSuite = &fetch_suite;
}

// Makes this core current while the plug-in runs, then puts back the previous one, so a nested
// action leaves the outer action's core in place. The status is recorded after the entry point
// returns, so a nested action appears in the records before the action that caused it.
OfxStatus PluginState::call(const char* action, const void* handle, PropertySet* in, PropertySet* out) {
    Core* previous = current_core();
    set_current_core(core);
    OfxStatus status =
        plugin->mainEntry(action, handle, in ? in->handle() : nullptr, out ? out->handle() : nullptr);
    set_current_core(previous);
    core->record_action(action, status);
    return status;
}

// The parameter set points back at this object, so an Effect must stay at the address where it was
// built. The code here creates them with make_unique and moves only the pointer.
Effect::Effect() {
    param_set.effect = this;
}

// Returns the first parameter with that name, or null. The list holds owning pointers, so a result
// stays valid when more parameters are added.
Param* Effect::find_param(const std::string& name) {
    for (auto& p : params)
        if (p->name == name) return p.get();
    return nullptr;
}

const Param* Effect::find_param(const std::string& name) const {
    for (const auto& p : params)
        if (p->name == name) return p.get();
    return nullptr;
}

Clip* Effect::find_clip(const std::string& name) {
    for (auto& c : clips)
        if (c->name == name) return c.get();
    return nullptr;
}

void Effect::release_unreleased_images(const char* action) {
    // During a nested action the outer one may still be using its images, so leftovers count as
    // unreleased only once the depth is back to zero.
    if (action_depth > 0) return;
    std::lock_guard lock(core->mutex);
    if (images.empty()) return;
    // One problem is recorded per action, however many images were left. It is appended directly
    // because the lock is already held.
    core->records.problems.push_back(std::string("images not released after ") + action);
    for (auto& record : images) release_image(*core, *record);
    images.clear();
}

// The depth drops before the two clean-up steps because both do nothing while it is above zero.
// Images are dealt with before pending edits are delivered: delivery starts further actions, and a
// leftover image would then be blamed on one of those instead of on this action.
OfxStatus Effect::call(const char* action, PropertySet* in, PropertySet* out) {
    ++action_depth;
    OfxStatus status = plugin->call(action, this, in, out);
    --action_depth;
    release_unreleased_images(action);
    deliver_pending();
    return status;
}

void Effect::deliver_pending() {
    // Delivery waits for the outermost action to end and is held back while the instance is being
    // created or destroyed. The draining flag matters because send_changed goes through call,
    // which comes back here; without it, delivery would recurse instead of proceeding in counted
    // rounds.
    if (action_depth > 0 || creating || draining) return;
    draining = true;
    // A round sends what was queued when it began, and edits made in reply go to the next one. If
    // the plug-in answers a change of A by setting B, round 0 sends A and round 1 sends B; two
    // parameters that keep setting each other run through all 64 rounds.
    for (int round = 0; round < kMaxChangeRounds && !pending.empty(); ++round) {
        std::vector<PendingChange> batch;
        {
            // The lock covers only the swap. Sending enters the plug-in and records statuses under
            // the same mutex, so it has to happen unlocked.
            std::lock_guard lock(core->mutex);
            batch.swap(pending);
        }
        for (const auto& change : batch)
            send_changed(change.name, kOfxTypeParameter, kOfxChangePluginEdited, change.time);
    }
    // Changes left after the last round are dropped, so they do not surface after some later,
    // unrelated action.
    if (!pending.empty()) {
        core->record_problem("parameter changes kept answering each other; stopped listening");
        pending.clear();
    }
    draining = false;
}

// Brackets the change between a begin and an end action carrying the same reason, and returns the
// status of the middle one; the other two statuses are found only in the records. When this is
// sent for a user edit, edits the plug-in makes in reply are delivered as the middle call ends, so
// before the end action.
OfxStatus Effect::send_changed(const std::string& name, const char* type, const char* reason, double at) {
    PropertySet begin;
    begin.set_string(kOfxPropChangeReason, reason);
    call(kOfxActionBeginInstanceChanged, &begin);
    PropertySet in;
    in.set_string(kOfxPropType, type);
    in.set_string(kOfxPropName, name);
    in.set_string(kOfxPropChangeReason, reason);
    in.set_double(kOfxPropTime, at);
    in.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    OfxStatus status = call(kOfxActionInstanceChanged, &in);
    PropertySet end;
    end.set_string(kOfxPropChangeReason, reason);
    call(kOfxActionEndInstanceChanged, &end);
    return status;
}

}  // namespace detail

using detail::Core;
using detail::Effect;
using detail::Param;
using detail::PluginState;

// ---------------------------------------------------------------------------------------------

std::optional<OfxStatus> Records::last_status(const std::string& action) const {
    // Searches from the back, so the newest entry wins. Overlay actions are stored with the prefix
    // "Interact:", so they must be asked for with it. An action that was not recorded gives
    // nullopt.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        if (it->action == action) return it->status;
    return std::nullopt;
}

std::string status_name(OfxStatus status) {
    static const std::pair<OfxStatus, const char*> kNames[] = {
        {kOfxStatOK, "kOfxStatOK"},
        {kOfxStatFailed, "kOfxStatFailed"},
        {kOfxStatErrFatal, "kOfxStatErrFatal"},
        {kOfxStatErrUnknown, "kOfxStatErrUnknown"},
        {kOfxStatErrMissingHostFeature, "kOfxStatErrMissingHostFeature"},
        {kOfxStatErrUnsupported, "kOfxStatErrUnsupported"},
        {kOfxStatErrExists, "kOfxStatErrExists"},
        {kOfxStatErrFormat, "kOfxStatErrFormat"},
        {kOfxStatErrMemory, "kOfxStatErrMemory"},
        {kOfxStatErrBadHandle, "kOfxStatErrBadHandle"},
        {kOfxStatErrBadIndex, "kOfxStatErrBadIndex"},
        {kOfxStatErrValue, "kOfxStatErrValue"},
        {kOfxStatReplyYes, "kOfxStatReplyYes"},
        {kOfxStatReplyNo, "kOfxStatReplyNo"},
        {kOfxStatReplyDefault, "kOfxStatReplyDefault"},
        {kOfxStatUnlicensed, "kOfxStatUnlicensed"},
        {kOfxStatErrImageFormat, "kOfxStatErrImageFormat"},
    };
    for (const auto& [value, name] : kNames)
        if (value == status) return name;
    // Codes outside the table keep their number, so 77 becomes "status 77".
    return "status " + std::to_string(status);
}

// ---------------------------------------------------------------------------------------------
// Plugin

Plugin::Plugin(Core& core, OfxPlugin* plugin, const std::string& bundle_path)
    : state_(std::make_unique<PluginState>()) {
    // Effects keep a pointer to this state, which therefore lives on the heap behind state_. The
    // OfxPlugin comes from the loaded library and is not owned here.
    state_->core = &core;
    state_->plugin = plugin;
    state_->bundle_path = bundle_path;
}

// Sends the unload action only if the last load succeeded and no unload followed it. The library
// must still be open at this point, which Host's destructor ensures by clearing the plug-ins
// before it closes the library.
Plugin::~Plugin() {
    if (state_->loaded) unload();
}

// A plug-in that gives no identifier yields an empty string, as constructing a string from a null
// pointer is not allowed.
std::string Plugin::identifier() const {
    return state_->plugin->pluginIdentifier ? state_->plugin->pluginIdentifier : "";
}
unsigned int Plugin::version_major() const {
    return state_->plugin->pluginVersionMajor;
}
unsigned int Plugin::version_minor() const {
    return state_->plugin->pluginVersionMinor;
}
OfxPlugin* Plugin::ofx_plugin() const {
    return state_->plugin;
}
std::string Plugin::api() const {
    return state_->plugin->pluginApi ? state_->plugin->pluginApi : "";
}

// Hands over the host structure before the load action, and only on the first load: host_given
// stays set through an unload, so loading again sends just the action.
OfxStatus Plugin::load() {
    PluginState& s = *state_;
    if (!s.host_given) {
        s.core->build_host_props();
        if (s.plugin->setHost) s.plugin->setHost(&s.core->ofx_host);
        s.host_given = true;
    }
    OfxStatus status = s.call(kOfxActionLoad, nullptr, nullptr, nullptr);
    // The default reply means the plug-in did not handle the action, which counts as a successful
    // load. The flag decides whether the destructor sends an unload.
    s.loaded = status == kOfxStatOK || status == kOfxStatReplyDefault;
    return status;
}

// The action is sent whether or not the plug-in is loaded. The flag is cleared whatever the
// status, so the destructor does not send a second unload after a failed one.
OfxStatus Plugin::unload() {
    PluginState& s = *state_;
    OfxStatus status = s.call(kOfxActionUnload, nullptr, nullptr, nullptr);
    s.loaded = false;
    return status;
}

// Gives the plug-in a fresh effect filled with default properties, which it then overwrites. The
// call goes straight to PluginState::call, without the image and pending-edit handling that
// instances need.
OfxStatus Plugin::describe() {
    PluginState& s = *state_;
    auto e = std::make_unique<Effect>();
    e->core = s.core;
    e->plugin = &s;
    PropertySet& p = e->props;
    p.define(kOfxPropType, Property::of_strings({kOfxTypeImageEffect}));
    p.define(kOfxPluginPropFilePath, Property::of_strings({s.bundle_path}));
    // All three labels start as the identifier, so a plug-in that sets none of them still has
    // something to show.
    p.define(kOfxPropLabel, Property::of_strings({identifier()}));
    p.define(kOfxPropShortLabel, Property::of_strings({identifier()}));
    p.define(kOfxPropLongLabel, Property::of_strings({identifier()}));
    // The lists of contexts and pixel depths start empty because only the plug-in can say what it
    // supports.
    p.define(kOfxImageEffectPropSupportedContexts, Property::of_strings({}));
    p.define(kOfxImageEffectPropSupportedPixelDepths, Property::of_strings({}));
    p.define(kOfxImageEffectPluginPropOverlayInteractV1, Property::of_pointers({nullptr}));
    p.define(kOfxImageEffectPropSupportsTiles, Property::of_ints({1}));
    p.define(kOfxImageEffectPropSupportsMultiResolution, Property::of_ints({1}));
    p.define(kOfxImageEffectPropTemporalClipAccess, Property::of_ints({0}));
    p.define(kOfxImageEffectPluginPropSingleInstance, Property::of_ints({0}));
    p.define(kOfxImageEffectPluginPropHostFrameThreading, Property::of_ints({0}));
    p.define(kOfxImageEffectPluginRenderThreadSafety,
             Property::of_strings({kOfxImageEffectRenderInstanceSafe}));
    // Stored before the action because the plug-in receives this object as its handle and the host
    // reads it afterwards. It stays stored even if the action fails.
    s.descriptor = std::move(e);
    return s.call(kOfxActionDescribe, s.descriptor.get(), nullptr, nullptr);
}

// Builds a separate effect for one context and lets the plug-in add its clips and parameters to
// it. Describe a context before creating instances from it: they keep a raw pointer to the stored
// effect, and describing the same context again replaces it.
OfxStatus Plugin::describe_in_context(const std::string& context) {
    PluginState& s = *state_;
    if (!s.descriptor) {
        s.core->record_problem("describe in context before describe");
        return kOfxStatErrBadHandle;
    }
    auto e = std::make_unique<Effect>();
    e->core = s.core;
    e->plugin = &s;
    // Starts from a copy of the general description, so that what the plug-in sets for this
    // context does not show up in the others.
    e->props = s.descriptor->props;
    e->props.set_string(kOfxImageEffectPropContext, context);
    PropertySet in;
    in.set_string(kOfxImageEffectPropContext, context);
    // Taken before the move, since e is null afterwards.
    Effect* raw = e.get();
    s.context_descriptors[context] = std::move(e);
    // The context described last is the one that descriptor, clips, params and create_instance
    // work with. It is switched before the action runs, so also when the action fails.
    s.context = context;
    return s.call(kOfxImageEffectActionDescribeInContext, raw, &in, nullptr);
}

// Prefers the description for the current context, then the general one, then an empty set. The
// empty set is static because the function returns a reference, which must stay valid after the
// return.
const PropertySet& Plugin::descriptor() const {
    static const PropertySet kEmpty;
    const PluginState& s = *state_;
    auto it = s.context_descriptors.find(s.context);
    if (it != s.context_descriptors.end()) return it->second->props;
    return s.descriptor ? s.descriptor->props : kEmpty;
}

// The entries point at the properties held by the descriptor, so they are usable only until this
// context is described again. Before any describe in context the list is empty.
std::vector<ClipDescription> Plugin::clips() const {
    std::vector<ClipDescription> out;
    auto it = state_->context_descriptors.find(state_->context);
    if (it == state_->context_descriptors.end()) return out;
    for (const auto& c : it->second->clips) out.push_back({c->name, &c->props});
    return out;
}

std::vector<ParamDescription> Plugin::params() const {
    std::vector<ParamDescription> out;
    auto it = state_->context_descriptors.find(state_->context);
    if (it == state_->context_descriptors.end()) return out;
    for (const auto& p : it->second->params) out.push_back({p->name, p->type, &p->props});
    return out;
}

// Copies the current context's descriptor into a new effect, adds the properties that only an
// instance has and sends the create action. Since clips and parameters are copied too, changes to
// the instance leave the descriptor as it was.
std::unique_ptr<Instance> Plugin::create_instance() {
    PluginState& s = *state_;
    auto it = s.context_descriptors.find(s.context);
    if (it == s.context_descriptors.end()) {
        s.core->record_problem("create instance before describe in context");
        return nullptr;
    }
    const Effect& d = *it->second;
    auto e = std::make_unique<Effect>();
    e->core = s.core;
    e->plugin = &s;
    e->is_instance = true;
    e->props = d.props;
    PropertySet& p = e->props;
    p.set_string(kOfxPropType, kOfxTypeImageEffectInstance);
    p.set_string(kOfxImageEffectPropContext, s.context);
    p.set_pointer(kOfxPropInstanceData, nullptr);
    // Lets the plug-in get from the instance back to the description it was made from.
    p.set_pointer(kOfxImageEffectPropPluginHandle, it->second.get());
    p.set_int(kOfxPropIsInteractive, 0);
    // A stand-alone project of 1920 by 1080 at offset 0,0, which set_project_size can change. It
    // also sets the render size when neither explicit bounds nor a source image do.
    p.set(kOfxImageEffectPropProjectSize, Property::of_doubles({1920, 1080}));
    p.set(kOfxImageEffectPropProjectOffset, Property::of_doubles({0, 0}));
    p.set(kOfxImageEffectPropProjectExtent, Property::of_doubles({1920, 1080}));
    p.set_double(kOfxImageEffectPropProjectPixelAspectRatio, 1.0);
    p.set_double(kOfxImageEffectInstancePropEffectDuration, 1.0);
    p.set_double(kOfxImageEffectPropFrameRate, 24.0);
    p.set_int(kOfxImageEffectInstancePropSequentialRender, 0);

    for (const auto& dp : d.params) {
        auto ip = std::make_unique<Param>();
        ip->effect = e.get();
        ip->name = dp->name;
        ip->type = dp->type;
        ip->props = dp->props;
        ip->dimension = dp->dimension;
        ip->is_text = dp->is_text;
        ip->is_integral = dp->is_integral;
        ip->has_value = dp->has_value;
        ip->props.set_string(kOfxPropType, kOfxTypeParameterInstance);
        ip->props.set_int(kOfxParamPropHasHostOverlayHandle,
                          s.core->options.native_overlay_params.count(dp->name) ? 1 : 0);
        // Parameters that hold no value get no storage, and store_user refuses to set them. The
        // others start at the default from the description.
        if (ip->has_value) {
            if (ip->is_text) {
                ip->text = ip->props.get_string(kOfxParamPropDefault);
            } else {
                // Numbers are held as doubles whatever the type, and integral defaults are read
                // through the integer getter and converted. A three-component parameter with
                // default 0.1, 0.2, 0.3 starts as three zeros that the loop then overwrites one by
                // one.
                ip->value.assign(static_cast<std::size_t>(ip->dimension), 0.0);
                for (int i = 0; i < ip->dimension; ++i) {
                    ip->value[static_cast<std::size_t>(i)] =
                        ip->is_integral ? ip->props.get_int(kOfxParamPropDefault, i)
                                        : ip->props.get_double(kOfxParamPropDefault, i);
                }
            }
        }
        e->params.push_back(std::move(ip));
    }
    for (const auto& dc : d.clips) {
        auto c = std::make_unique<detail::Clip>();
        c->effect = e.get();
        c->name = dc->name;
        c->props = dc->props;
        PropertySet& cp = c->props;
        // Float RGBA agrees with the only depth and components that build_host_props advertises.
        // set_clip_format can later change both to try a plug-in on other input.
        cp.set_string(kOfxImageEffectPropPixelDepth, kOfxBitDepthFloat);
        cp.set_string(kOfxImageEffectPropComponents, kOfxImageComponentRGBA);
        cp.set_string(kOfxImageClipPropUnmappedPixelDepth, kOfxBitDepthFloat);
        cp.set_string(kOfxImageClipPropUnmappedComponents, kOfxImageComponentRGBA);
        cp.set_string(kOfxImageEffectPropPreMultiplication, kOfxImageUnPreMultiplied);
        cp.set_double(kOfxImagePropPixelAspectRatio, 1.0);
        cp.set_double(kOfxImageEffectPropFrameRate, 24.0);
        cp.set_double(kOfxImageEffectPropUnmappedFrameRate, 24.0);
        // The range 0 to 0 is a single frame, in keeping with the effect duration of 1 set above.
        cp.set(kOfxImageEffectPropFrameRange, Property::of_doubles({0, 0}));
        cp.set(kOfxImageEffectPropUnmappedFrameRange, Property::of_doubles({0, 0}));
        cp.set_int(kOfxImageClipPropConnected, 1);
        cp.set_string(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
        cp.set_int(kOfxImageClipPropContinuousSamples, 0);
        cp.set_int(kOfxImageClipPropThumbnail, 0);
        e->clips.push_back(std::move(c));
    }

    // Keeps deliver_pending from sending change actions to an instance whose creation has just
    // finished but is not yet accepted. Anything queued meanwhile waits for the next call.
    e->creating = true;
    OfxStatus status = e->call(kOfxActionCreateInstance, nullptr);
    e->creating = false;
    // Only an explicit OK counts, so even the default reply gives null. The effect is then dropped
    // without a destroy action, as no Instance was made; the reason can be read from the recorded
    // status.
    if (status != kOfxStatOK) return nullptr;
    return std::make_unique<Instance>(std::move(e));
}

// ---------------------------------------------------------------------------------------------
// Instance

Instance::Instance(std::unique_ptr<Effect> effect) : effect_(std::move(effect)) {}

// Closes the overlay first, while the effect it belongs to is still alive. Setting creating then
// stops pending edits from being sent after the destroy action. The action goes through the
// plug-in's state, so that must still exist here.
Instance::~Instance() {
    if (effect_->overlay) destroy_overlay();
    effect_->creating = true;
    effect_->call(kOfxActionDestroyInstance, nullptr);
}

PropertySet& Instance::props() {
    return effect_->props;
}

namespace {

// An unknown name is a mistake by the caller and throws, whereas what the plug-in answers comes
// back as a status.
Param& require(Effect& e, const std::string& name) {
    Param* p = e.find_param(name);
    if (!p) throw std::invalid_argument("the plug-in has no parameter \"" + name + "\"");
    return *p;
}

// An empty time sets the plain value and a given time sets a key. Both checks come before the
// store, so a refused edit changes nothing. Text parameters skip the count check because their
// content is in text, not in values.
void store_user(Param& p, std::optional<double> time, const std::vector<double>& values,
                const std::string& text) {
    if (!p.has_value) throw std::invalid_argument("parameter \"" + p.name + "\" holds no value");
    if (!p.is_text && values.size() != static_cast<std::size_t>(p.dimension))
        throw std::invalid_argument("parameter \"" + p.name + "\" takes " + std::to_string(p.dimension) +
                                    " value(s)");
    detail::store_value(p, time, values, text);
}

// Must follow the store, so that a plug-in reading the parameter while it handles the change finds
// the new value.
void user_changed(Effect& e, Param& p, double time) {
    detail::record_change(p, kOfxChangeUserEdited, time);
    e.send_changed(p.name, kOfxTypeParameter, kOfxChangeUserEdited, time);
}

std::string lower(std::string s) {
    // The character is taken as unsigned because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Accepts the text only if strtod uses all of it: for "1.5x" it stops at the x, so the text is
// refused. Clearing errno first makes an overflow such as "1e999" detectable, and isfinite rejects
// "inf" and "nan", which strtod itself accepts. On failure out may still have been written.
bool parse_number(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

bool parse_index(const std::string& text, int& out) {
    double v = 0;
    // Lets through whole numbers from 0 to 1e9, a limit that keeps the cast to int in range. "3.0"
    // gives 3, while "2.5" and "-1" are refused and leave out unchanged.
    if (!parse_number(text, v) || v != std::floor(v) || v < 0 || v > 1e9) return false;
    out = static_cast<int>(v);
    return true;
}

// Tries the text as an index, then as an exact name, then as an exact label. A number beyond the
// list falls through, so with three options "2020" can still match one named 2020; but "1" picks
// the second option even if another is named 1. A label's position is taken as the option's index.
int option_index(const Param& p, const std::string& value, const char* names_property,
                 const char* labels_property) {
    int n = p.props.dimension(names_property);
    int index = 0;
    if (parse_index(value, index) && index < n) return index;
    for (int i = 0; i < n; ++i)
        if (p.props.get_string(names_property, i) == value) return i;
    for (int i = 0; i < p.props.dimension(labels_property); ++i)
        if (p.props.get_string(labels_property, i) == value) return i;
    // The message lists the valid names, so the caller can correct the text without looking up the
    // plug-in.
    std::string options;
    for (int i = 0; i < n; ++i) options += (i ? ", " : "") + p.props.get_string(names_property, i);
    throw std::invalid_argument("\"" + value + "\" is not an option of \"" + p.name +
                                "\" (options: " + options + ")");
}

}  // namespace

bool Instance::has_param(const std::string& name) const {
    return effect_->find_param(name) != nullptr;
}

std::string Instance::param_type(const std::string& name) const {
    return require(*effect_, name).type;
}

PropertySet& Instance::param_props(const std::string& name) {
    return require(*effect_, name).props;
}

std::vector<double> Instance::value(const std::string& name, std::optional<double> time) const {
    const Param& p = require(*effect_, name);
    // Without a time, the instance's current time from set_time is used; text does the same.
    return p.value_at(time.value_or(effect_->time));
}

std::string Instance::text(const std::string& name, std::optional<double> time) const {
    const Param& p = require(*effect_, name);
    return p.text_at(time.value_or(effect_->time));
}

// Stores a plain value rather than a key, yet the change action still needs a time and carries the
// current one.
void Instance::set_value(const std::string& name, const std::vector<double>& value) {
    Param& p = require(*effect_, name);
    store_user(p, std::nullopt, value, {});
    user_changed(*effect_, p, effect_->time);
}

void Instance::set_text(const std::string& name, const std::string& text) {
    Param& p = require(*effect_, name);
    // Checked here because store_user would refuse a numeric parameter with a message about the
    // number of values, which would mislead someone passing text.
    if (!p.is_text) throw std::invalid_argument("parameter \"" + name + "\" does not hold text");
    store_user(p, std::nullopt, {}, text);
    user_changed(*effect_, p, effect_->time);
}

void Instance::set_key(const std::string& name, double time, const std::vector<double>& value) {
    Param& p = require(*effect_, name);
    store_user(p, time, value, {});
    // Reports the time of the key, which may differ from the current time.
    user_changed(*effect_, p, time);
}

void Instance::set_text_key(const std::string& name, double time, const std::string& text) {
    Param& p = require(*effect_, name);
    if (!p.is_text) throw std::invalid_argument("parameter \"" + name + "\" does not hold text");
    store_user(p, time, {}, text);
    user_changed(*effect_, p, time);
}

// Converts the text according to the parameter's type, then stores and announces it just as the
// typed setters do. Text that cannot be converted throws before anything is stored.
void Instance::set_from_text(const std::string& name, const std::string& value, std::optional<double> time) {
    Param& p = require(*effect_, name);
    // Used only for the change action. The store below gets the original optional, so a missing
    // time sets a plain value and not a key at the current time.
    double at = time.value_or(effect_->time);
    // Comes before the has_value test because pressing a button needs no stored value.
    if (p.type == kOfxParamTypePushButton) {
        if (time) throw std::invalid_argument("push button \"" + name + "\" has no keyframes");
        press(name);
        return;
    }
    if (!p.has_value) throw std::invalid_argument("parameter \"" + name + "\" holds no value");
    std::vector<double> values;
    std::string text;
    if (p.type == kOfxParamTypeString || p.type == kOfxParamTypeCustom) {
        text = value;
    } else if (p.type == kOfxParamTypeStrChoice) {
        // A string choice stores the option's enum string, so a match by index or label is turned
        // back into that string. The plain choice below stores the index itself.
        text = p.props.get_string(kOfxParamPropChoiceEnum,
                                  option_index(p, value, kOfxParamPropChoiceEnum, kOfxParamPropChoiceOption));
    } else if (p.type == kOfxParamTypeChoice) {
        values = {double(option_index(p, value, kOfxParamPropChoiceOption, kOfxParamPropChoiceLabelOption))};
    } else if (p.type == kOfxParamTypeBoolean) {
        std::string v = lower(value);
        if (v == "1" || v == "true") {
            values = {1};
        } else if (v == "0" || v == "false") {
            values = {0};
        } else {
            throw std::invalid_argument("\"" + value + "\" is not a boolean for \"" + name +
                                        "\" (use 0, 1, true or false)");
        }
    } else {
        std::size_t start = 0;
        // Using <= lets a trailing comma be caught. For "1," the first part is "1" and start
        // becomes 2, equal to the length; the loop runs once more with an empty part, which
        // parse_number refuses. Empty input fails the same way.
        while (start <= value.size()) {
            std::size_t comma = value.find(',', start);
            std::string part =
                value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            double v = 0;
            if (!parse_number(part, v))
                throw std::invalid_argument("\"" + value + "\" is not a number for \"" + name + "\"");
            if (p.is_integral && v != std::floor(v))
                throw std::invalid_argument("\"" + value + "\" is not an integer for \"" + name + "\"");
            values.push_back(v);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // One number sets every component.
        if (values.size() == 1 && p.dimension > 1)
            values.assign(static_cast<std::size_t>(p.dimension), values[0]);
    }
    // The count check inside rejects a wrong number of components: "1,2" for a three-component
    // parameter throws, while "1" was already spread to all three.
    store_user(p, time, values, text);
    user_changed(*effect_, p, at);
}

// Announces a user edit like user_changed does, but nothing is stored beforehand.
void Instance::press(const std::string& button) {
    Param& p = require(*effect_, button);
    if (p.type != kOfxParamTypePushButton)
        throw std::invalid_argument("\"" + button + "\" is not a push button");
    detail::record_change(p, kOfxChangeUserEdited, effect_->time);
    effect_->send_changed(p.name, kOfxTypeParameter, kOfxChangeUserEdited, effect_->time);
}

// Sends nothing to the plug-in. The time serves as the default for reading values, as the time of
// plain edits and as the time of overlay events; render and is_identity take their own.
void Instance::set_time(double time) {
    effect_->time = time;
}
double Instance::time() const {
    return effect_->time;
}

// Only the pointer is kept, so the caller must keep the image alive until it is replaced here or
// the instance is done with it. A null pointer takes the clip out of the search for output bounds.
void Instance::set_clip_image(const std::string& clip, const Image* image) {
    detail::Clip* c = effect_->find_clip(clip);
    if (!c) throw std::invalid_argument("the plug-in has no clip \"" + clip + "\"");
    c->image = image;
}

// Takes effect at the next render. An empty optional goes back to bounds worked out from the
// source image or the project size.
void Instance::set_output_format(std::optional<OfxRectI> bounds, int row_padding) {
    effect_->output_bounds = bounds;
    effect_->output_padding = row_padding;
}

const Image& Instance::output() const {
    return effect_->output;
}

// An empty optional removes the property from every clip, so the plug-in sees a host that does not
// offer it, which differs from a value of 0.
void Instance::set_thumbnail(std::optional<int> value) {
    for (auto& c : effect_->clips) {
        if (value) {
            c->props.set_int(kOfxImageClipPropThumbnail, *value);
        } else {
            c->props.remove(kOfxImageClipPropThumbnail);
        }
    }
}

// Changes only what the clip reports about itself; the image set on it is not converted.
void Instance::set_clip_format(const std::string& clip, const std::string& depth,
                               const std::string& components) {
    detail::Clip* c = effect_->find_clip(clip);
    if (!c) throw std::invalid_argument("the plug-in has no clip \"" + clip + "\"");
    c->props.set_string(kOfxImageEffectPropPixelDepth, depth);
    c->props.set_string(kOfxImageEffectPropComponents, components);
}

// Size and extent are set together, which keeps them equal while the project offset stays at 0,0.
void Instance::set_project_size(double width, double height) {
    effect_->props.set(kOfxImageEffectPropProjectSize, Property::of_doubles({width, height}));
    effect_->props.set(kOfxImageEffectPropProjectExtent, Property::of_doubles({width, height}));
}

namespace {

// Explicit bounds win, then the first source clip that has an image, then the project size. With
// no image and the initial project this gives 0,0 to 1920,1080, where the upper edges lie just
// outside the picture. The output clip is skipped because its picture is what these bounds are
// for.
OfxRectI output_bounds(Effect& e) {
    if (e.output_bounds) return *e.output_bounds;
    for (auto& c : e.clips)
        if (c->name != kOfxImageEffectOutputClipName && c->image) return c->image->bounds();
    return {0, 0, int(e.props.get_double(kOfxImageEffectPropProjectSize, 0)),
            int(e.props.get_double(kOfxImageEffectPropProjectSize, 1))};
}

// Shared by render and sequence so that both tell the plug-in the same thing. Interfaces that are
// off are set to 0 explicitly, and the Metal queue is null when Metal is off, even if the options
// hold one.
void gpu_args(const Core& core, PropertySet& in) {
    in.set_int(kOfxImageEffectPropMetalEnabled, core.options.metal_render ? 1 : 0);
    in.set_pointer(kOfxImageEffectPropMetalCommandQueue,
                   core.options.metal_render ? core.options.metal_command_queue : nullptr);
    in.set_int(kOfxImageEffectPropOpenCLEnabled, 0);
    in.set_pointer(kOfxImageEffectPropOpenCLCommandQueue, nullptr);
    in.set_int(kOfxImageEffectPropCudaEnabled, 0);
    in.set_pointer(kOfxImageEffectPropCudaStream, nullptr);
    in.set_int(kOfxImageEffectPropOpenGLEnabled, 0);
}

}  // namespace

OfxStatus Instance::render(double time, std::optional<OfxRectI> window) {
    Effect& e = *effect_;
    OfxRectI bounds = output_bounds(e);
    // A new image is made before each render, so a reference obtained earlier from output shows
    // the new picture. A smaller window does not shrink it: the window only tells the plug-in
    // which part to fill.
    e.output = Image(bounds, e.output_padding);
    OfxRectI w = window.value_or(bounds);
    PropertySet in;
    in.set_double(kOfxPropTime, time);
    in.set_string(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
    in.set(kOfxImageEffectPropRenderWindow, Property::of_ints({w.x1, w.y1, w.x2, w.y2}));
    in.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    in.set_int(kOfxImageEffectPropSequentialRenderStatus, 0);
    in.set_int(kOfxImageEffectPropInteractiveRenderStatus, 0);
    in.set_int(kOfxImageEffectPropRenderQualityDraft, 0);
    in.set_string(kOfxImageEffectPropThumbnailRender, "false");
    in.set_string(kOfxImageEffectPropNoSpatialAwareness, "false");
    gpu_args(*e.core, in);
    OfxStatus status = e.call(kOfxImageEffectActionRender, &in);
    // Locked only after the action, since the action records its own status under the same mutex.
    std::lock_guard lock(e.core->mutex);
    e.core->records.render_statuses.push_back(status);
    return status;
}

namespace {
// Begin and end use identical arguments apart from the range passed in. Nothing here checks the
// order, so the caller must send begin, the renders and end in turn, with the same range at both
// ends.
OfxStatus sequence(Effect& e, const char* action, double first, double last) {
    PropertySet in;
    in.set(kOfxImageEffectPropFrameRange, Property::of_doubles({first, last}));
    in.set_double(kOfxImageEffectPropFrameStep, 1.0);
    in.set_int(kOfxPropIsInteractive, 0);
    in.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    in.set_int(kOfxImageEffectPropSequentialRenderStatus, 0);
    in.set_int(kOfxImageEffectPropInteractiveRenderStatus, 0);
    gpu_args(*e.core, in);
    return e.call(action, &in);
}
}  // namespace

OfxStatus Instance::begin_sequence(double first, double last) {
    return sequence(*effect_, kOfxImageEffectActionBeginSequenceRender, first, last);
}

OfxStatus Instance::end_sequence(double first, double last) {
    return sequence(*effect_, kOfxImageEffectActionEndSequenceRender, first, last);
}

// Asks whether rendering the whole output would just copy an input. In OpenFX an OK status means
// yes and the default reply means the effect has to be rendered. Only the status reaches the
// caller; the clip and time written to out are dropped.
OfxStatus Instance::is_identity(double time) {
    Effect& e = *effect_;
    OfxRectI w = output_bounds(e);
    PropertySet in;
    in.set_double(kOfxPropTime, time);
    in.set_string(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
    in.set(kOfxImageEffectPropRenderWindow, Property::of_ints({w.x1, w.y1, w.x2, w.y2}));
    in.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    PropertySet out;
    // Filled in beforehand so that the plug-in finds both properties, with the requested time as
    // the default answer.
    out.set_string(kOfxPropName, "");
    out.set_double(kOfxPropTime, time);
    return e.call(kOfxImageEffectActionIsIdentity, &in, &out);
}

// ---------------------------------------------------------------------------------------------
// Overlay

namespace {

// The plug-in stores its overlay entry point as a pointer property while being described, and the
// instance holds a copy. It is null for a plug-in without an overlay, because describe defines it
// that way.
OfxPluginEntryPoint* overlay_entry(Effect& e) {
    return reinterpret_cast<OfxPluginEntryPoint*>(
        e.props.get_pointer(kOfxImageEffectPluginPropOverlayInteractV1));
}

// Does for the overlay entry point what Effect::call and PluginState::call do for the main one: it
// counts the depth, switches the core, records the status and then delivers edits made by the
// overlay. The record is written before the delivery, so an event precedes the changes it caused.
OfxStatus call_overlay(Effect& e, const char* action, void* handle, PropertySet* in) {
    OfxPluginEntryPoint* entry = overlay_entry(e);
    if (!entry) return kOfxStatErrUnsupported;
    ++e.action_depth;
    Core* previous = detail::current_core();
    detail::set_current_core(e.core);
    OfxStatus status = entry(action, handle, in ? in->handle() : nullptr, nullptr);
    detail::set_current_core(previous);
    --e.action_depth;
    // The prefix keeps overlay actions apart from effect actions of the same name, such as
    // describe and create instance.
    e.core->record_action(std::string("Interact:") + action, status);
    e.deliver_pending();
    return status;
}

// Pixel scale and render scale are both 1, so one canonical unit is one viewport pixel.
void interact_common(Effect& e, PropertySet& in) {
    in.set_pointer(kOfxPropEffectInstance, &e);
    in.set(kOfxInteractPropPixelScale, Property::of_doubles({1.0, 1.0}));
    in.set(kOfxInteractPropBackgroundColour, Property::of_doubles({0.0, 0.0, 0.0}));
    in.set_double(kOfxPropTime, e.time);
    in.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
}

OfxStatus pen(Effect& e, const char* action, double x, double y) {
    if (!e.overlay) return kOfxStatErrBadHandle;
    PropertySet in;
    interact_common(e, in);
    in.set(kOfxInteractPropPenPosition, Property::of_doubles({x, y}));
    // At that scale the viewport position is the pen position cut to whole pixels: 10.7, 3.2
    // becomes 10, 3.
    in.set(kOfxInteractPropPenViewportPosition, Property::of_ints({int(x), int(y)}));
    in.set_double(kOfxInteractPropPenPressure, 1.0);
    return call_overlay(e, action, e.overlay.get(), &in);
}

}  // namespace

// Creates at most one overlay per instance. A missing entry point and an overlay that already
// exists are reported without calling the plug-in.
OfxStatus Instance::create_overlay() {
    Effect& e = *effect_;
    if (!overlay_entry(e)) return kOfxStatErrUnsupported;
    if (e.overlay) return kOfxStatErrExists;
    PluginState& s = *e.plugin;
    // The overlay is described once per plug-in and shared by its instances. The flag is set only
    // on success, so after a failed attempt the next call describes it again.
    if (!s.overlay_described) {
        s.overlay_descriptor = std::make_unique<detail::Interact>();
        s.overlay_descriptor->effect = &e;
        s.overlay_descriptor->props.set_int(kOfxInteractPropHasAlpha, 0);
        s.overlay_descriptor->props.set_int(kOfxInteractPropBitDepth, 8);
        OfxStatus status = call_overlay(e, kOfxActionDescribe, s.overlay_descriptor.get(), nullptr);
        if (status != kOfxStatOK && status != kOfxStatReplyDefault) return status;
        s.overlay_described = true;
    }
    auto interact = std::make_unique<detail::Interact>();
    interact->effect = &e;
    PropertySet& p = interact->props;
    p.set_pointer(kOfxPropEffectInstance, &e);
    p.set_pointer(kOfxPropInstanceData, nullptr);
    p.set(kOfxInteractPropPixelScale, Property::of_doubles({1.0, 1.0}));
    p.set(kOfxInteractPropBackgroundColour, Property::of_doubles({0.0, 0.0, 0.0}));
    p.set(kOfxInteractPropSuggestedColour, Property::of_doubles({1.0, 1.0, 1.0}));
    p.set_int(kOfxInteractPropBitDepth, 8);
    p.set_int(kOfxInteractPropHasAlpha, 0);
    p.set(kOfxInteractPropSlaveToParam, Property::of_strings({}));
    // Moved into the effect before the action, so the handle the plug-in receives is the one that
    // later pen events pass.
    e.overlay = std::move(interact);
    OfxStatus status = call_overlay(e, kOfxActionCreateInstance, e.overlay.get(), nullptr);
    // As in create_instance, anything but OK counts as failure. Dropping the overlay lets the
    // caller try again and makes pen events return a bad handle status.
    if (status != kOfxStatOK) e.overlay.reset();
    return status;
}

OfxStatus Instance::pen_down(double x, double y) {
    return pen(*effect_, kOfxInteractActionPenDown, x, y);
}
OfxStatus Instance::pen_motion(double x, double y) {
    return pen(*effect_, kOfxInteractActionPenMotion, x, y);
}
OfxStatus Instance::pen_up(double x, double y) {
    return pen(*effect_, kOfxInteractActionPenUp, x, y);
}

OfxStatus Instance::lose_focus() {
    Effect& e = *effect_;
    if (!e.overlay) return kOfxStatErrBadHandle;
    PropertySet in;
    interact_common(e, in);
    return call_overlay(e, kOfxInteractActionLoseFocus, e.overlay.get(), &in);
}

// The overlay is dropped whatever the plug-in answers, so create_overlay can be used again
// afterwards.
OfxStatus Instance::destroy_overlay() {
    Effect& e = *effect_;
    if (!e.overlay) return kOfxStatErrBadHandle;
    OfxStatus status = call_overlay(e, kOfxActionDestroyInstance, e.overlay.get(), nullptr);
    e.overlay.reset();
    return status;
}

// ---------------------------------------------------------------------------------------------
// Host

Host::Host(HostOptions options) : core_(std::make_unique<Core>()) {
    // The core sits behind a unique_ptr because plug-ins and effects keep pointers to it. The
    // properties are built at once so that they can be inspected before any plug-in is loaded.
    core_->options = std::move(options);
    core_->build_host_props();
}

// Clearing the plug-ins first matters: their destructors send unload actions into the library,
// which must still be open. The handle is null if no bundle was opened.
Host::~Host() {
    core_->plugins.clear();
    if (core_->library) dlclose(core_->library);
}

HostOptions& Host::options() {
    return core_->options;
}
// Gives access without taking the mutex, so read the records when no plug-in thread can be adding
// to them.
Records& Host::records() {
    return core_->records;
}
const OfxHost* Host::ofx_host() const {
    return &core_->ofx_host;
}
PropertySet& Host::host_props() {
    return core_->host_props;
}

// Checks the directory, name and binary before loading, and reports a failure as text. The core
// keeps the library only once both exported functions are found, so after a failed attempt another
// bundle can still be opened.
std::expected<void, std::string> Host::open_bundle(const std::string& bundle_dir) {
    namespace fs = std::filesystem;
    if (core_->library) return std::unexpected("a bundle is already open");
    fs::path dir(bundle_dir);
    // A path with a trailing slash has an empty last component; its parent is the same path
    // without the slash.
    if (dir.has_filename() == false) dir = dir.parent_path();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return std::unexpected("no plug-in bundle at " + bundle_dir);
    std::string bundle_name = dir.filename().string();
    const std::string suffix = ".ofx.bundle";
    // The size test also refuses a directory named just ".ofx.bundle", which would leave no name
    // for the binary.
    if (bundle_name.size() <= suffix.size() ||
        bundle_name.compare(bundle_name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::unexpected("not a plug-in bundle (the name must end in .ofx.bundle): " + bundle_dir);
    // For "Blur.ofx.bundle" the name is "Blur" and the binary is Contents/Linux-x86-64/Blur.ofx
    // inside the bundle.
    std::string name = bundle_name.substr(0, bundle_name.size() - suffix.size());
    fs::path binary = dir / "Contents" / "Linux-x86-64" / (name + ".ofx");
    if (!fs::is_regular_file(binary, ec))
        return std::unexpected("the bundle has no plug-in binary " + binary.string());

    // The binary stays mapped after dlclose: plug-ins keep objects they never free (their
    // factories), and a leak checker must still see them as reachable.
    void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        // Read once into a variable because dlerror clears the message as it returns it; a second
        // call would give null.
        const char* why = dlerror();
        return std::unexpected("cannot load " + binary.string() + ": " + (why ? why : "unknown error"));
    }
    auto count =
        reinterpret_cast<OfxGetNumberOfPluginsFunction>(dlsym(library, kOfxGetNumberOfPluginsSymbol));
    auto get = reinterpret_cast<OfxGetPluginFunction>(dlsym(library, kOfxGetPluginSymbol));
    if (!count || !get) {
        dlclose(library);
        return std::unexpected(binary.string() + " does not export OfxGetNumberOfPlugins and OfxGetPlugin");
    }
    core_->library = library;
    core_->bundle_path = dir.string();
    int n = count();
    // Unusable entries are recorded and skipped, and the bundle still opens, even with no plug-in
    // left. The recorded number is the position in the binary, while Host::plugin counts accepted
    // ones: if entry 0 is refused, entry 1 becomes plugin 0.
    for (int i = 0; i < n; ++i) {
        OfxPlugin* plugin = get(i);
        if (!plugin || !plugin->mainEntry) {
            core_->record_problem("plug-in " + std::to_string(i) + " is missing");
            continue;
        }
        if (!plugin->pluginApi || std::string(plugin->pluginApi) != kOfxImageEffectPluginApi) {
            core_->record_problem("plug-in " + std::to_string(i) + " is not an image effect");
            continue;
        }
        core_->plugins.push_back(std::make_unique<Plugin>(*core_, plugin, core_->bundle_path));
    }
    return {};
}

std::size_t Host::plugin_count() const {
    return core_->plugins.size();
}

// The reference lasts as long as the Host, which owns the plug-in through the core.
Plugin& Host::plugin(std::size_t index) {
    if (index >= core_->plugins.size()) throw std::out_of_range("no plug-in " + std::to_string(index));
    return *core_->plugins[index];
}

}  // namespace tamsolen::host
