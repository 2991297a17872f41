#pragma once

// The vignette page: the exposure towards the picture's edges round a centre that the user can
// also drag in the viewer (the position interact drives "vignettePosition" and flags the drag in the
// hidden "vignettePositionInteraction"). The page never asks for the mask view: while the centre is
// dragged, the vignette pass shows its mask by itself.

#include <memory>
#include <span>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class VignetteContext : public EffectContext {
  public:
    static constexpr const char* kPosition = "vignettePosition";
    static constexpr const char* kPositionInteraction = "vignettePositionInteraction";

    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    VignetteContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* effect);
    ~VignetteContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // Takes the values at the render time; a missing parameter leaves its field as it is, a missing
    // switch or drag flag reads as off.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
    OFX::BooleanParam* interaction = nullptr;
};

}  // namespace tamsolen::ofx
