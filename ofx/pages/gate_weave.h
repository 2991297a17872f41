#pragma once

// The gate weave page: how far and how fast the picture wanders in the gate, and whether it zooms
// in to keep the frame filled. The page only carries the amplitudes, the period and the switches
// into the state; the state animator makes the motion and the gate-weave pass applies it.

#include <memory>
#include <span>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class GateWeaveContext : public EffectContext {
  public:
    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    GateWeaveContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* effect);
    ~GateWeaveContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // Takes the values at the render time; a missing slider keeps the state's value, a missing
    // switch turns its feature off.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
};

}  // namespace tamsolen::ofx
