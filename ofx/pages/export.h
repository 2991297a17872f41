#pragma once

// The LUT export page: the size of the exported LUT, whether the input transform is left out of
// it, and the button that starts the LUT generator with the current state (the effect instance
// handles the press).

#include <memory>
#include <span>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class ExportContext : public EffectContext {
  public:
    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    ExportContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                  OFX::ImageEffect* effect);
    ~ExportContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // The chosen size's resolution and the input transform switch; the other export flags stay.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
    OFX::ChoiceParam* size = nullptr;
};

}  // namespace tamsolen::ofx
