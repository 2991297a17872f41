#pragma once

// The monitoring colours page: false colours (the picture's levels in 16 zones) or the clipping
// indication, drawn over the finished picture. A user who turns one view on turns the other off.

#include <memory>
#include <span>
#include <string>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class MonitorColorsContext : public EffectContext {
  public:
    static constexpr const char* kFalseColors = "falseColorEnabled";
    static constexpr const char* kClippingColors = "clippingColorsEnabled";

    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    MonitorColorsContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                         OFX::ImageEffect* effect);
    ~MonitorColorsContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // A user edit of one switch turns the other one off; the state is left as it is.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    // A missing switch leaves its view as the state has it.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
    OFX::BooleanParam* false_colors = nullptr;
    OFX::BooleanParam* clipping_colors = nullptr;
};

}  // namespace tamsolen::ofx
