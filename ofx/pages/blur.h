#pragma once

// The blur page: a plain per-channel blur that takes the place of the whole film chain when the
// page exists. Three radii, a gang that keeps them equal while the user drags one, and the choice
// between the per-channel Gaussian blur ("Legacy") and the fast blur, which blurs every channel
// with the red radius.

#include <memory>
#include <span>
#include <string>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class BlurContext : public EffectContext {
  public:
    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    BlurContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                OFX::ImageEffect* effect);
    ~BlurContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // With the gang on, a radius the user drags moves the other two to its value.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    // Missing parameters leave their fields as they are.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
    OFX::DoubleParam* red = nullptr;
    OFX::DoubleParam* green = nullptr;
    OFX::DoubleParam* blue = nullptr;
    OFX::BooleanParam* gang = nullptr;
};

}  // namespace tamsolen::ofx
