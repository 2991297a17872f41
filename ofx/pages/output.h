#pragma once

// The output page: the total impact of the film look, with which the finished picture is mixed over
// the source (it also scales the gate weave's reach).

#include <memory>
#include <span>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class OutputContext : public EffectContext {
  public:
    static constexpr const char* kImpact = "outputImpact";

    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    OutputContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                  OFX::ImageEffect* effect);
    ~OutputContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // The impact at the render time; without the slider the look has its full impact.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
    OFX::DoubleParam* impact = nullptr;
};

}  // namespace tamsolen::ofx
