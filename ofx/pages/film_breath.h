#pragma once

// The film breath page: how strongly and how fast the print exposure, the tonal contrast and the
// colour breathe from frame to frame. The page only carries the amplitudes, the period and the
// switch into the state; the state animator makes the motion.

#include <memory>
#include <span>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class FilmBreathContext : public EffectContext {
  public:
    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    FilmBreathContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* effect);
    ~FilmBreathContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // Takes the values at the render time; a missing slider keeps the state's value, a missing
    // switch turns film breath off.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
};

}  // namespace tamsolen::ofx
