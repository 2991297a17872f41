#pragma once

// The colour-chart page: when it is on, every render draws the chosen reference chart instead of
// the processed picture.

#include <memory>
#include <span>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class ColorCheckerContext : public EffectContext {
  public:
    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    ColorCheckerContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                        OFX::ImageEffect* effect);
    ~ColorCheckerContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // The chosen option is the chart's index in the chart list; without the choice it is 0.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
};

}  // namespace tamsolen::ofx
