#pragma once

// The film compression page: how the film compression pass rolls the highlights off towards the
// white point (its impact, white point, tonal range and colour density).

#include <memory>
#include <span>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class FilmCompressionContext : public EffectContext {
  public:
    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    FilmCompressionContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                           OFX::ImageEffect* effect);
    ~FilmCompressionContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // Takes the values at the render time; a missing slider leaves its field as it is, a missing
    // switch turns the compression off.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
};

}  // namespace tamsolen::ofx
