#pragma once

// The vignette centre dragged in the host's viewer. For each effect instance the host makes one
// PositionInteract through the overlay descriptor; it turns pen presses and drags into values of the
// position parameter and flags the drag in its boolean parameter. It draws nothing itself, and stands
// aside when the host has a handle of its own for the position.
//
// Positions are in the project's units halved: its lower-left corner is (−1, −1), its centre (0, 0)
// and its upper-right corner (1, 1).

#include <string>

#include "openfx/support/ofxs.h"
#include "openfx/support/ofxs_interact.h"

namespace tamsolen::ofx {

namespace TamsolenBreathMetal_x86_64::v6 {
// The parameters the vignette centre's interact drives.
struct VignetteCenterInteractParam {
    static constexpr const char* position = "vignettePosition";
    static constexpr const char* interaction = "vignettePositionInteraction";
};
}  // namespace TamsolenBreathMetal_x86_64::v6

// The pen position in canonical coordinates in position units of a project of that size; 0 along
// an axis the project has no size in.
OfxPointD position_from_pen(const OfxPointD& pen, const OfxPointD& project_size);

template <class Param>
class PositionInteract : public OFX::OverlayInteract {
  public:
    enum State { idle = 0, released = 1, dragging = 2 };

    // Throws the support layer's exception when the instance has no position parameter: the host
    // then gets no interact.
    PositionInteract(OfxInteractHandle handle, OFX::ImageEffect* effect);

    // True when the event was used.
    bool penMotion(const OFX::PenArgs& args) override;
    bool penDown(const OFX::PenArgs& args) override;
    bool penUp(const OFX::PenArgs& args) override;
    void loseFocus(const OFX::FocusArgs& args) override;

    State get_state() const { return state; }

  private:
    // There is a position to move, the host does not move it itself, and the user may see and
    // change it.
    bool usable() const;
    void set_drag_flag(bool on);

    State state = idle;
    OFX::Double2DParam* position_param = nullptr;
    OFX::BooleanParam* drag_param = nullptr;
    OfxPointD position{0, 0};
    bool native_handle = false;
};

template <class Param>
class PositionOverlayDescriptor
    : public OFX::DefaultEffectOverlayDescriptor<PositionOverlayDescriptor<Param>, PositionInteract<Param>> {
  public:
    ~PositionOverlayDescriptor() override = default;
};

using VignetteCenterInteract = PositionInteract<TamsolenBreathMetal_x86_64::v6::VignetteCenterInteractParam>;
using VignetteCenterOverlay =
    PositionOverlayDescriptor<TamsolenBreathMetal_x86_64::v6::VignetteCenterInteractParam>;

extern template class PositionInteract<TamsolenBreathMetal_x86_64::v6::VignetteCenterInteractParam>;

}  // namespace tamsolen::ofx
