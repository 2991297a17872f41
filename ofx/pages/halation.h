#pragma once

// The halation page: the red glow that the halation pass spreads round bright areas: which
// brightness range emits it, how far it diffuses locally and globally, its amplification, hue,
// smoothness, blue compensation and impact, and the mask view. The source limiter is kept from
// exceeding the background gain. Without the blue-compensation bit in the first mask the blue
// compensation is hidden and never read.

#include <memory>
#include <span>
#include <string>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class HalationContext : public EffectContext {
  public:
    static constexpr const char* kLow = "halationExposureThresholdLow";
    static constexpr const char* kHigh = "halationExposureThresholdHigh";
    static constexpr const char* kMaskMode = "halationMaskMode";
    static constexpr const char* kEnabled = "halationEnabled";
    static constexpr const char* kBlueCompensation = "halationDefringe";

    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    HalationContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* effect, bool hide_blue_compensation);
    ~HalationContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // Raising the source limiter above the background gain drags the gain up with it; lowering the
    // gain below the limiter drags the limiter down. The state is returned unchanged.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    // Takes the values at the render time; a missing slider keeps the state's value, a missing switch
    // or mask mode reads as off. The mask mode can be edited only while the page is on.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    bool hide_blue_compensation;
    pages::PageParameters params;
    OFX::DoubleParam* low = nullptr;
    OFX::DoubleParam* high = nullptr;
    OFX::BooleanParam* mask_mode = nullptr;
    OFX::BooleanParam* enabled = nullptr;
};

}  // namespace tamsolen::ofx
