// Running actions: how a call reaches the plug-in and what the host does around it (records,
// images left unreleased, parameter changes sent back), the statuses it reads, and the actions of
// a render.

#include <chrono>

#include "host/clip_preferences.h"
#include "host/host.h"
#include "host/host_objects.h"

namespace tamsolen::host {

namespace detail {

namespace {

// Rounds of plug-in edits answered with further plug-in edits before the host stops listening.
constexpr int kMaxChangeRounds = 64;

}  // namespace

// Locks the mutex itself, as the two recorders below do; code that already holds it, such as
// release_unreleased_images, writes to the records directly.
void Core::record_action(const std::string& action, OfxStatus status) {
    std::lock_guard lock(mutex);
    records.actions.push_back({action, status});
}

void Core::record_problem(const std::string& text) {
    std::lock_guard lock(mutex);
    records.problems.push_back(text);
}

void Core::record_warning(const std::string& text) {
    std::lock_guard lock(mutex);
    records.warnings.push_back(text);
}

// The current core is switched for the length of the entry call and put back afterwards, so a call
// nested in another leaves the outer one's core in place. The record is written after the return,
// which lists a nested action before the one that caused it.
OfxStatus PluginState::call(const char* action, const void* handle, PropertySet* in, PropertySet* out) {
    Core* previous = current_core();
    set_current_core(core);
    OfxStatus status =
        plugin->mainEntry(action, handle, in ? in->handle() : nullptr, out ? out->handle() : nullptr);
    set_current_core(previous);
    core->record_action(action, status);
    return status;
}

Effect::Effect() {
    // The parameter set points back at its effect, so an Effect must stay at the address where it
    // was built; owners hold it by unique_ptr and move only the pointer.
    param_set.effect = this;
}

// The first match in the list wins, and null means that no parameter has this name. The effect
// keeps ownership of what is returned.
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

const Clip* Effect::find_clip(const std::string& name) const {
    for (const auto& c : clips)
        if (c->name == name) return c.get();
    return nullptr;
}

void Effect::release_unreleased_images(const char* action) {
    // While an outer action is still running, the images may be in use by it, so only the end of
    // the outermost action counts them as left behind. One problem is recorded however many images
    // there are.
    if (action_depth > 0) return;
    std::lock_guard lock(core->mutex);
    if (images.empty()) return;
    core->records.problems.push_back(std::string("images not released after ") + action);
    for (auto& record : images) release_image(*core, *record);
    images.clear();
}

OfxStatus Effect::call(const char* action, PropertySet* in, PropertySet* out) {
    ++action_depth;
    OfxStatus status = plugin->call(action, this, in, out);
    // The depth must drop before the two calls below, as both do nothing while it is above 0. For
    // an action nested in another it goes from 2 to 1 and they return at once; the outer one
    // brings it to 0 and they do their work.
    --action_depth;
    release_unreleased_images(action);
    deliver_pending();
    return status;
}

void Effect::deliver_pending() {
    // send_changed goes through Effect::call, which comes back here at depth 0; `draining` stops
    // that recursion. `creating` holds changes back while the instance is being made or destroyed,
    // and what is pending then waits for a later call.
    if (action_depth > 0 || creating || draining) return;
    draining = true;
    for (int round = 0; round < kMaxChangeRounds && !pending.empty(); ++round) {
        std::vector<PendingChange> batch;
        {
            std::lock_guard lock(core->mutex);
            // Swapping the list out lets the plug-in queue new changes while this batch is being
            // delivered; they form the next round. If the 64th round still leaves changes behind,
            // those are dropped and a problem is recorded.
            batch.swap(pending);
        }
        for (const auto& change : batch)
            send_changed(change.name, kOfxTypeParameter, kOfxChangePluginEdited, change.time);
    }
    if (!pending.empty()) {
        core->record_problem("parameter changes kept answering each other; stopped listening");
        pending.clear();
    }
    draining = false;
}

OfxStatus Effect::send_changed(const std::string& name, const char* type, const char* reason, double at) {
    // The parameters the plug-in named as steering its clip preferences ask for them again.
    for (int i = 0; i < props.dimension(kOfxImageEffectPropClipPreferencesSlaveParam); ++i)
        if (props.get_string(kOfxImageEffectPropClipPreferencesSlaveParam, i) == name)
            preferences_changed(*this);
    // The change is sent as three separate actions. Begin and end carry only the reason, and their
    // statuses are recorded but not returned; the caller gets the status of the middle one.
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

// ---------------------------------------------------------------------------------------------
// Statuses

std::optional<OfxStatus> Records::last_status(const std::string& action) const {
    // Runs from the back, so that the latest of several calls of the same action answers.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        if (it->action == action) return it->status;
    return std::nullopt;
}

// Statuses other than these two count as failure, kOfxStatReplyYes and kOfxStatReplyNo included.
bool succeeded(const std::string& action, OfxStatus status) {
    if (status == kOfxStatOK) return true;
    // A render must be done by the plug-in; everything else has a default the host can follow.
    return status == kOfxStatReplyDefault && action != kOfxImageEffectActionRender;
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
    // A status outside the table becomes text with its number, such as "status 5000".
    for (const auto& [value, name] : kNames)
        if (value == status) return name;
    return "status " + std::to_string(status);
}

// ---------------------------------------------------------------------------------------------
// Instance

Instance::Instance(std::unique_ptr<Effect> effect) : effect_(std::move(effect)) {}

Instance::~Instance() {
    // The overlay goes first, while the plug-in still has the instance it belongs to. Setting
    // `creating` then keeps pending parameter changes from being sent to an instance that has just
    // been destroyed.
    if (effect_->overlay) destroy_overlay();
    effect_->creating = true;
    effect_->call(kOfxActionDestroyInstance, nullptr);
}

PropertySet& Instance::props() {
    return effect_->props;
}

void Instance::set_time(double time) {
    effect_->time = time;
}
double Instance::time() const {
    return effect_->time;
}

namespace {

// Shared by render and the sequence actions, so that both announce the same GPU state. The queue
// is null unless Metal is on, and the other interfaces are always off.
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
    OfxRectI bounds{};
    OfxRectI w{};
    // `bounds` sizes the output image, while `w` is the window the plug-in is asked to fill.
    detail::prepare_render(e, time, window, bounds, w);
    const detail::Clip* output = e.find_clip(kOfxImageEffectOutputClipName);
    const PixelFormat format = output ? output->format : PixelFormat{};
    // The image of the last render serves again while its format holds: a frame-sized allocation
    // and its zero-fill at every render would cost more than many a plug-in's whole render.
    const Image& last = e.output;
    // The row length is compared too, so a changed output_padding forces a new image: 1920 pixels
    // of 16 bytes with 64 bytes of padding make rows of 30784, without padding 30720. A reused
    // image is not cleared here, so pixels the plug-in leaves alone keep their earlier values.
    const bool reusable = !last.empty() && last.format() == format && last.bounds().x1 == bounds.x1 &&
                          last.bounds().y1 == bounds.y1 && last.bounds().x2 == bounds.x2 &&
                          last.bounds().y2 == bounds.y2 &&
                          last.row_bytes() == last.width() * last.pixel_bytes() + e.output_padding;
    if (!reusable) e.output = Image(bounds, format, e.output_padding);
    PropertySet in;
    in.set_double(kOfxPropTime, time);
    in.set_string(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
    in.set(kOfxImageEffectPropRenderWindow, Property::of_ints({w.x1, w.y1, w.x2, w.y2}));
    in.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    in.set_int(kOfxImageEffectPropSequentialRenderStatus, 0);
    in.set_int(kOfxImageEffectPropInteractiveRenderStatus, 0);
    in.set_int(kOfxImageEffectPropRenderQualityDraft, 0);
    in.set_string(kOfxImageEffectPropThumbnailRender, e.thumbnail_render ? "true" : "false");
    in.set_string(kOfxImageEffectPropNoSpatialAwareness, "false");
    gpu_args(*e.core, in);
    // The measured time covers all of Effect::call, including nested actions, the release of
    // leftover images and the delivery of pending changes.
    const auto start = std::chrono::steady_clock::now();
    OfxStatus status = e.call(kOfxImageEffectActionRender, &in);
    e.render_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Locked only after the call, which takes the same mutex for its own records. The status is
    // then in the records twice, here and under the name of the action.
    std::lock_guard lock(e.core->mutex);
    e.core->records.render_statuses.push_back(status);
    return status;
}

namespace {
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

// render does not send the sequence actions itself; a caller that wants a sequence puts its
// renders between this and end_sequence.
OfxStatus Instance::begin_sequence(double first, double last) {
    return sequence(*effect_, kOfxImageEffectActionBeginSequenceRender, first, last);
}

OfxStatus Instance::end_sequence(double first, double last) {
    return sequence(*effect_, kOfxImageEffectActionEndSequenceRender, first, last);
}

OfxStatus Instance::is_identity(double time) {
    Effect& e = *effect_;
    OfxRectI w = detail::output_bounds(e, time);
    PropertySet in;
    in.set_double(kOfxPropTime, time);
    in.set_string(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
    in.set(kOfxImageEffectPropRenderWindow, Property::of_ints({w.x1, w.y1, w.x2, w.y2}));
    in.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    // Prefilled so that the plug-in finds both properties. The set is local to this call: the
    // caller learns the status, not the clip or time written here.
    PropertySet out;
    out.set_string(kOfxPropName, "");
    out.set_double(kOfxPropTime, time);
    return e.call(kOfxImageEffectActionIsIdentity, &in, &out);
}

}  // namespace tamsolen::host
