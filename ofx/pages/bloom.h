#pragma once

// The bloom page: the soft glow that the bloom pass adds round highlights: the highlight threshold
// that picks the emitters, the source limiter, the detail filter, the diffusion depth, the emitters'
// amplification, the save-lights level, saturation and impact, and the mask view, which can be
// edited only while the page is on.

#include <memory>
#include <span>
#include <string>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class BloomContext : public EffectContext {
  public:
    static constexpr const char* kMaskMode = "bloomMaskMode";
    static constexpr const char* kEnabled = "bloomCorrectionEnabled";

    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    BloomContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* effect);
    ~BloomContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // The switch takes effect at once: the state returned has bloom on or off, and the mask mode
    // follows it. Any other change returns the state unchanged.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    // Takes the values at the render time; a missing slider or mask mode keeps the state's value, a
    // missing switch turns bloom off.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
    OFX::BooleanParam* mask_mode = nullptr;
    OFX::BooleanParam* enabled = nullptr;
};

}  // namespace tamsolen::ofx
