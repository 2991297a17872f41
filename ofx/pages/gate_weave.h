#pragma once

// The gate weave page: how far and how fast the picture wanders in the gate, and whether it zooms
// in to keep the frame filled. The page only carries the amplitudes, the period and the switches
// into the state; the state animator makes the motion and the gate-weave pass applies it.

#include <memory>
#include <string>

#include "ofx/effect_context.h"

namespace tamsolen::ofx {

class GateWeaveContext : public EffectContext {
  public:
    static constexpr const char* kGroup = "gateWeave";
    static constexpr const char* kPeriod = "gateWeavePeriod";
    // Both translations at once; hidden, and overridden by the two below where they exist.
    static constexpr const char* kOffset = "gateWeaveOffset";
    static constexpr const char* kOffsetX = "gateWeaveOffset_x";
    static constexpr const char* kOffsetY = "gateWeaveOffset_y";
    static constexpr const char* kRotate = "gateWeaveRotate";
    static constexpr const char* kImpact = "gateWeaveImpact";
    static constexpr const char* kKeepSize = "gateWeaveKeepSize";
    static constexpr const char* kEnabled = "gateWeaveEnabled";
    // The period in frames the slider offers.
    static constexpr int kMinPeriod = 1;
    static constexpr int kMaxPeriod = 120;

    GateWeaveContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* effect);
    ~GateWeaveContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // Takes the values at the render time; a missing slider keeps the state's value, a missing
    // switch turns its feature off.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    OFX::IntParam* period = nullptr;
    OFX::DoubleParam* offset = nullptr;
    OFX::DoubleParam* offset_x = nullptr;
    OFX::DoubleParam* offset_y = nullptr;
    OFX::DoubleParam* rotate = nullptr;
    OFX::DoubleParam* impact = nullptr;
    OFX::BooleanParam* keep_size = nullptr;
    OFX::BooleanParam* enabled = nullptr;
};

}  // namespace tamsolen::ofx
