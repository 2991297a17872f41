#pragma once

// The grain page: the film grain's size, amount, amount per tonal zone, chroma, the film
// resolution it simulates, negative or positive film, and the generator (analogue grain or the
// experimental digital one). The page carries its values into the state; the grain passes make
// the grain.

#include <memory>
#include <span>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class GrainContext : public EffectContext {
  public:
    static constexpr const char* kFilmType = "grainResolutionType";

    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    GrainContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* effect);
    ~GrainContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // Takes the values at the render time (the choices as they stand); a missing slider or choice
    // keeps the state's value, a missing switch turns the grain off.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
    OFX::ChoiceParam* film_type = nullptr;
};

}  // namespace tamsolen::ofx
