/*
 * Routes the host's overlay actions to Interact objects. interactMainEntry passes the action to
 * dispatch, which finds the object, unpacks the arguments into a record and turns the method's
 * answer into a status. The link between handle and object is the instance-data property: the
 * Interact constructor writes it, interact_of reads it and the destructor clears it. Failures
 * inside travel as exceptions and become status codes in interactMainEntry, because the caller is
 * C code.
 */
#include "openfx/support/ofxs_interact.h"

#include <new>

namespace OFX {

namespace {

// Throws when the suite is missing, so callers can use the result without a null test.
const OfxInteractSuiteV1* interact_suite() {
    if (!Private::gInteractSuite) throwHostMissingSuiteException(kOfxInteractSuite);
    return Private::gInteractSuite;
}

OfxPropertySetHandle interact_props(OfxInteractHandle handle) {
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(interact_suite()->interactGetPropertySet(handle, &props));
    return props;
}

// A property with fewer than two values yields the fallback as a whole. A missing scale thus reads
// as {1, 1} and not as zero, which would break code dividing by it.
OfxPointD point(const PropertySet& in, const char* name, OfxPointD fallback) {
    if (in.propGetDimension(name, false) < 2) return fallback;
    return {in.propGetDouble(name, 0, false), in.propGetDouble(name, 1, false)};
}

OfxRGBColourD colour(const PropertySet& in) {
    return {in.propGetDouble(kOfxInteractPropBackgroundColour, 0, false),
            in.propGetDouble(kOfxInteractPropBackgroundColour, 1, false),
            in.propGetDouble(kOfxInteractPropBackgroundColour, 2, false)};
}

// Works on any record with time and renderScale members, so the argument types need no common
// base.
template <class Args>
void read_common(const PropertySet& in, Args& args) {
    args.time = in.propGetDouble(kOfxPropTime, 0, false);
    args.renderScale = point(in, kOfxImageEffectPropRenderScale, {1, 1});
}

PenArgs pen_args(const PropertySet& in) {
    PenArgs args;
    read_common(in, args);
    args.pixelScale = point(in, kOfxInteractPropPixelScale, {1, 1});
    args.backGroundColour = colour(in);
    args.penPosition = point(in, kOfxInteractPropPenPosition, {0, 0});
    // In whole viewport pixels, while penPosition is in canonical coordinates; the two agree only
    // at particular zoom and pan settings.
    args.penViewportPosition = {in.propGetInt(kOfxInteractPropPenViewportPosition, 0, false),
                                in.propGetInt(kOfxInteractPropPenViewportPosition, 1, false)};
    args.penPressure = in.propGetDouble(kOfxInteractPropPenPressure, 0, false);
    return args;
}

KeyArgs key_args(const PropertySet& in) {
    KeyArgs args;
    read_common(in, args);
    args.keySymbol = in.propGetInt(kOfxPropKeySym, 0, false);
    args.keyString = in.propGetString(kOfxPropKeyString, 0, false);
    return args;
}

FocusArgs focus_args(const PropertySet& in) {
    FocusArgs args;
    read_common(in, args);
    args.pixelScale = point(in, kOfxInteractPropPixelScale, {1, 1});
    args.backGroundColour = colour(in);
    return args;
}

DrawArgs draw_args(const PropertySet& in) {
    DrawArgs args;
    read_common(in, args);
    args.pixelScale = point(in, kOfxInteractPropPixelScale, {1, 1});
    args.backGroundColour = colour(in);
    return args;
}

Interact& interact_of(OfxInteractHandle handle) {
    PropertySet props(interact_props(handle));
    // The constructor stored an Interact pointer as void*, so the cast back must name exactly that
    // type and not a derived one.
    auto* interact = static_cast<Interact*>(props.propGetPointer(kOfxPropInstanceData));
    // Null means no object was created on this handle or it is already destroyed. The exception
    // becomes the returned status in interactMainEntry.
    if (!interact) throw Exception::Suite(kOfxStatErrBadHandle);
    return *interact;
}

// True tells the host the event was used; false leaves it to the host's default handling.
OfxStatus handled(bool used) {
    return used ? kOfxStatOK : kOfxStatReplyDefault;
}

// The action is a std::string here, so == compares text; comparing the raw C strings would compare
// addresses.
OfxStatus dispatch(EffectOverlayDescriptor& descriptor, const std::string& action, OfxInteractHandle handle,
                   const PropertySet& in) {
    // Concerns the overlay type and not an instance, so the handle is not looked up.
    if (action == kOfxActionDescribe) {
        descriptor.describe();
        return kOfxStatOK;
    }
    if (action == kOfxActionCreateInstance) {
        PropertySet props(interact_props(handle));
        auto effect_handle = static_cast<OfxImageEffectHandle>(props.propGetPointer(kOfxPropEffectInstance));
        ImageEffect* effect = Private::retrieveImageEffectPointer(effect_handle);
        if (!effect) return kOfxStatErrBadHandle;
        // The pointer is not kept here, because the Interact constructor has already stored the
        // object in the property set. It lives until the destroy action deletes it.
        Interact* interact = descriptor.createInstance(handle, effect);
        return interact ? kOfxStatOK : kOfxStatFailed;
    }
    if (action == kOfxActionDestroyInstance) {
        delete &interact_of(handle);
        return kOfxStatOK;
    }
    if (action == kOfxInteractActionDraw) return handled(interact_of(handle).draw(draw_args(in)));
    if (action == kOfxInteractActionPenMotion) return handled(interact_of(handle).penMotion(pen_args(in)));
    if (action == kOfxInteractActionPenDown) return handled(interact_of(handle).penDown(pen_args(in)));
    if (action == kOfxInteractActionPenUp) return handled(interact_of(handle).penUp(pen_args(in)));
    if (action == kOfxInteractActionKeyDown) return handled(interact_of(handle).keyDown(key_args(in)));
    if (action == kOfxInteractActionKeyUp) return handled(interact_of(handle).keyUp(key_args(in)));
    if (action == kOfxInteractActionKeyRepeat) return handled(interact_of(handle).keyRepeat(key_args(in)));
    // The focus methods return nothing, so both focus actions report OK whether or not they are
    // overridden.
    if (action == kOfxInteractActionGainFocus) {
        interact_of(handle).gainFocus(focus_args(in));
        return kOfxStatOK;
    }
    if (action == kOfxInteractActionLoseFocus) {
        interact_of(handle).loseFocus(focus_args(in));
        return kOfxStatOK;
    }
    return kOfxStatReplyDefault;
}

}  // namespace

Interact::Interact(OfxInteractHandle handle) : handle_(handle), props_(interact_props(handle)) {
    // From here on interact_of can find the object. If a derived constructor throws later, the
    // base destructor still runs and clears the entry.
    props_.propSetPointer(kOfxPropInstanceData, this);
}

Interact::~Interact() {
    // Leaves no dangling pointer behind: a later action on this handle gets a bad-handle status.
    props_.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
}

void Interact::requestRedraw() const {
    // Without the suite this does nothing, unlike the calls that go through interact_suite and
    // throw.
    if (Private::gInteractSuite) Private::gInteractSuite->interactRedraw(handle_);
}
void Interact::swapBuffers() const {
    if (Private::gInteractSuite) Private::gInteractSuite->interactSwapBuffers(handle_);
}
void Interact::addParamToSlaveTo(Param* param) {
    if (!param) return;
    // The current count is the next free index, so the name is appended: with two names present, n
    // is 2 and both stay.
    int n = props_.propGetDimension(kOfxInteractPropSlaveToParam, false);
    props_.propSetString(kOfxInteractPropSlaveToParam, param->getName(), n, false);
}

// The defaults here return false, so an overlay overrides just the events it needs and the rest
// get the default reply.
bool Interact::draw(const DrawArgs&) {
    return false;
}
bool Interact::penMotion(const PenArgs&) {
    return false;
}
bool Interact::penDown(const PenArgs&) {
    return false;
}
bool Interact::penUp(const PenArgs&) {
    return false;
}
bool Interact::keyDown(const KeyArgs&) {
    return false;
}
bool Interact::keyUp(const KeyArgs&) {
    return false;
}
bool Interact::keyRepeat(const KeyArgs&) {
    return false;
}
void Interact::gainFocus(const FocusArgs&) {}
void Interact::loseFocus(const FocusArgs&) {}

OverlayInteract::OverlayInteract(OfxInteractHandle handle) : Interact(handle) {
    // The base class is fully built before this body runs, so props_ is ready to be read.
    auto effect_handle = static_cast<OfxImageEffectHandle>(props_.propGetPointer(kOfxPropEffectInstance));
    _effect = Private::retrieveImageEffectPointer(effect_handle);
}

// For callers that already know the effect, as dispatch does when it creates an instance; it saves
// the lookup.
OverlayInteract::OverlayInteract(OfxInteractHandle handle, ImageEffect* effect)
    : Interact(handle), _effect(effect) {}

namespace Private {

OfxStatus interactMainEntry(EffectOverlayDescriptor& descriptor, const char* action, const void* handle,
                            OfxPropertySetHandle inArgs, OfxPropertySetHandle /*outArgs*/) {
    // Must come first, since building a std::string from a null pointer is undefined.
    if (!action) return kOfxStatErrBadHandle;
    try {
        return dispatch(descriptor, action, static_cast<OfxInteractHandle>(const_cast<void*>(handle)),
                        PropertySet(inArgs));
    } catch (const Exception::Suite& e) {
        Log::error(true, "interact %s: suite status %s", action, e.what());
        // An exception carrying an OK status would otherwise report success for an action that was
        // cut short.
        return e.status() == kOfxStatOK ? kOfxStatFailed : e.status();
    } catch (const std::bad_alloc&) {
        // Handled ahead of std::exception, its base class, which would turn lack of memory into a
        // plain failure.
        return kOfxStatErrMemory;
    } catch (const std::exception& e) {
        Log::error(true, "interact %s: %s", action, e.what());
        return kOfxStatFailed;
    } catch (...) {
        Log::error(true, "interact %s: unknown exception", action);
        return kOfxStatErrUnknown;
    }
}

}  // namespace Private

}  // namespace OFX
