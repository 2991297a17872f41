// Interacts: the overlay's descriptor and instance, the events the host sends it, and the interact
// suite.

#include <mutex>

#include "host/host.h"
#include "host/host_objects.h"

namespace tamsolen::host {

namespace detail {

// Drives a plug-in's overlay through its interact entry point and answers the suite calls the
// plug-in makes in return. An overlay must exist before it can take pen or focus events:
// create_overlay has the plug-in describe its overlay, then makes the instance that the effect
// holds until destroy_overlay. Events go through call_overlay, which surrounds the plug-in's code
// with the host's bookkeeping. Coming back, the plug-in passes an Interact as an opaque handle,
// and the suite functions accept it only if its magic matches.
Interact* interact_from(OfxInteractHandle handle) {
    auto* i = reinterpret_cast<Interact*>(handle);
    return i && i->magic == kInteractMagic ? i : nullptr;
}

namespace {

OfxStatus interact_swap_buffers(OfxInteractHandle handle) {
    return interact_from(handle) ? kOfxStatOK : kOfxStatErrBadHandle;
}

OfxStatus interact_redraw(OfxInteractHandle handle) {
    Interact* i = interact_from(handle);
    if (!i) return kOfxStatErrBadHandle;
    // Nothing is drawn here: the request is only counted, under the core's mutex. call_overlay
    // takes no lock around the entry point, so a plug-in can ask for a redraw in the middle of an
    // action.
    std::lock_guard lock(i->effect->core->mutex);
    ++i->effect->core->records.redraws;
    return kOfxStatOK;
}

OfxStatus interact_get_property_set(OfxInteractHandle handle, OfxPropertySetHandle* props) {
    Interact* i = interact_from(handle);
    if (!i || !props) return kOfxStatErrBadHandle;
    *props = i->props.handle();
    return kOfxStatOK;
}

const OfxInteractSuiteV1 kInteractSuite = {interact_swap_buffers, interact_redraw, interact_get_property_set};

}  // namespace

const OfxInteractSuiteV1* interact_suite() {
    return &kInteractSuite;
}

}  // namespace detail

using detail::Core;
using detail::Effect;
using detail::PluginState;

namespace {

OfxPluginEntryPoint* overlay_entry(Effect& e) {
    return reinterpret_cast<OfxPluginEntryPoint*>(
        e.props.get_pointer(kOfxImageEffectPluginPropOverlayInteractV1));
}

OfxStatus call_overlay(Effect& e, const char* action, void* handle, PropertySet* in) {
    OfxPluginEntryPoint* entry = overlay_entry(e);
    if (!entry) return kOfxStatErrUnsupported;
    ++e.action_depth;
    // The caller's core is put back after the call, so an overlay action nested inside another
    // action leaves the outer one with the core it had.
    Core* previous = detail::current_core();
    detail::set_current_core(e.core);
    OfxStatus status = entry(action, handle, in ? in->handle() : nullptr, nullptr);
    detail::set_current_core(previous);
    --e.action_depth;
    e.core->record_action(std::string("Interact:") + action, status);
    // Pending work is delivered only once action_depth is back down and the action is on record.
    e.deliver_pending();
    return status;
}

void interact_common(Effect& e, PropertySet& in) {
    in.set_pointer(kOfxPropEffectInstance, &e);
    in.set(kOfxInteractPropPixelScale, Property::of_doubles({1.0, 1.0}));
    in.set(kOfxInteractPropBackgroundColour, Property::of_doubles({0.0, 0.0, 0.0}));
    in.set_double(kOfxPropTime, e.time);
    in.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
}

// Sends one pen event. Without an overlay it fails before the plug-in is reached, and the pressure
// is reported as 1.0 for down, motion and up alike.
OfxStatus pen(Effect& e, const char* action, double x, double y) {
    if (!e.overlay) return kOfxStatErrBadHandle;
    PropertySet in;
    interact_common(e, in);
    in.set(kOfxInteractPropPenPosition, Property::of_doubles({x, y}));
    // With a pixel scale of 1 the viewport position is the same point cut to whole numbers, so x =
    // 12.7 is sent as 12.
    in.set(kOfxInteractPropPenViewportPosition, Property::of_ints({int(x), int(y)}));
    in.set_double(kOfxInteractPropPenPressure, 1.0);
    return call_overlay(e, action, e.overlay.get(), &in);
}

}  // namespace

OfxStatus Instance::create_overlay() {
    Effect& e = *effect_;
    if (!overlay_entry(e)) return kOfxStatErrUnsupported;
    if (e.overlay) return kOfxStatErrExists;
    PluginState& s = *e.plugin;
    // The description belongs to the plug-in's state, not to the instance, so later overlays skip
    // this step once it has succeeded. After a failure overlay_described stays false, and the next
    // attempt starts with a fresh descriptor.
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
    // The effect owns the interact before the create action runs, so the handle the plug-in
    // receives is already the one later events will use.
    e.overlay = std::move(interact);
    OfxStatus status = call_overlay(e, kOfxActionCreateInstance, e.overlay.get(), nullptr);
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

OfxStatus Instance::destroy_overlay() {
    Effect& e = *effect_;
    if (!e.overlay) return kOfxStatErrBadHandle;
    OfxStatus status = call_overlay(e, kOfxActionDestroyInstance, e.overlay.get(), nullptr);
    // The instance goes whatever the plug-in answered, but only after the action, which still
    // needs a live handle.
    e.overlay.reset();
    return status;
}

}  // namespace tamsolen::host
