#include "ofx/position_interact.h"

#include <mutex>

#include "ofx/plugin_instance.h"

namespace tamsolen::ofx {

namespace {

// An edit block that ends however the handler leaves, so that a failing handler never leaves the
// host's undo step open.
class EditBlock {
  public:
    EditBlock(OFX::ImageEffect& effect, const std::string& name) : effect_(effect) {
        effect_.beginEditBlock(name);
    }
    ~EditBlock() {
        try {
            effect_.endEditBlock();
        } catch (...) {  // the handler's own failure, if any, is the one to report
        }
    }
    EditBlock(const EditBlock&) = delete;
    EditBlock& operator=(const EditBlock&) = delete;

  private:
    OFX::ImageEffect& effect_;
};

double to_units(double canonical, double size) {
    return size > 0.0 ? (canonical / size - 0.5) * 2.0 : 0.0;
}

}  // namespace

OfxPointD position_from_pen(const OfxPointD& pen, const OfxPointD& project_size) {
    return {to_units(pen.x, project_size.x), to_units(pen.y, project_size.y)};
}

template <class Param>
PositionInteract<Param>::PositionInteract(OfxInteractHandle handle, OFX::ImageEffect* effect)
    : OFX::OverlayInteract(handle, effect) {
    std::lock_guard lock(Interaction::mutex);
    if (!_effect) OFX::throwSuiteStatusException(kOfxStatErrBadHandle);
    position_param = _effect->fetchDouble2DParam(Param::position);
    if (_effect->paramExists(Param::interaction)) drag_param = _effect->fetchBooleanParam(Param::interaction);
    native_handle = position_param->getHostHasNativeOverlayHandle();
}

template <class Param>
bool PositionInteract<Param>::usable() const {
    return position_param && !native_handle && !position_param->getIsSecret() &&
           position_param->getIsEnable();
}

template <class Param>
void PositionInteract<Param>::set_drag_flag(bool on) {
    if (drag_param) drag_param->setValue(on);
}

template <class Param>
bool PositionInteract<Param>::penDown(const OFX::PenArgs& args) {
    if (!usable()) return false;
    std::lock_guard lock(Interaction::mutex);
    state = dragging;
    {
        EditBlock block(*_effect, Param::interaction);
        set_drag_flag(true);
    }
    return penMotion(args);
}

template <class Param>
bool PositionInteract<Param>::penMotion(const OFX::PenArgs& args) {
    if (!usable()) return false;
    std::lock_guard lock(Interaction::mutex);
    EditBlock block(*_effect, Param::position);
    if (state == dragging) {
        position = position_from_pen(args.penPosition, _effect->getProjectSize());
        position_param->setValue(position);
    }
    return true;
}

template <class Param>
bool PositionInteract<Param>::penUp(const OFX::PenArgs&) {
    const bool was_dragging = state == dragging;
    state = released;
    if (!usable()) return false;
    std::lock_guard lock(Interaction::mutex);
    EditBlock block(*_effect, Param::position);
    set_drag_flag(false);
    // Only a release that ends a drag puts the dragged position down: a stray release must not
    // bring back an old one over a value set since.
    if (was_dragging) position_param->setValue(position);
    return true;
}

template <class Param>
void PositionInteract<Param>::loseFocus(const OFX::FocusArgs&) {
    std::lock_guard lock(Interaction::mutex);
    if (state == idle) return;
    state = idle;
    set_drag_flag(false);
    requestRedraw();
}

template class PositionInteract<TamsolenBreathMetal_x86_64::v6::VignetteCenterInteractParam>;

}  // namespace tamsolen::ofx
