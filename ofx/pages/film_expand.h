#pragma once

// The film expand page: the black and white points that the film expand pass stretches to 0 and 1,
// and its colour mode (each channel, or the luminance).

#include <memory>
#include <span>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class FilmExpandContext : public EffectContext {
  public:
    static constexpr const char* kGroup = "blurGroup";
    // The group's name where the blur page, whose group is "blurGroup" too, is there as well.
    static constexpr const char* kGroupBesideBlur = "expandGroup";
    static constexpr const char* kColorMode = "colorMode";

    // The page's parameters for the first mask, in the order the host shows them.
    static std::span<const pages::Parameter> parameters(plugin::Group group);

    FilmExpandContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* effect);
    ~FilmExpandContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // Takes the values at the render time; a missing parameter leaves its field as it is, a missing
    // colour mode is the normal one. The impact is always whole.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    pages::PageParameters params;
    OFX::ChoiceParam* color_mode = nullptr;
};

}  // namespace tamsolen::ofx
