#pragma once

// The film breath page: how strongly and how fast the print exposure, the tonal contrast and the
// colour breathe from frame to frame. The page only carries the amplitudes, the period and the
// switch into the state; the state animator makes the motion.

#include <memory>
#include <string>

#include "ofx/effect_context.h"

namespace tamsolen::ofx {

class FilmBreathContext : public EffectContext {
  public:
    static constexpr const char* kGroup = "filmBreath";
    static constexpr const char* kPeriod = "filmBreathPeriod";
    static constexpr const char* kExposure = "filmBreathExposure";
    static constexpr const char* kContrast = "filmBreathContrast";
    static constexpr const char* kColor = "filmBreathColor";
    static constexpr const char* kImpact = "filmBreathImpact";
    static constexpr const char* kEnabled = "filmBreathEnabled";
    // The period in frames the slider offers.
    static constexpr int kMinPeriod = 1;
    static constexpr int kMaxPeriod = 120;

    FilmBreathContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* effect);
    ~FilmBreathContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // Takes the values at the render time; a missing slider keeps the state's value, a missing
    // switch turns film breath off.
    State update_state(State state, const OFX::RenderArguments& args) override;

  private:
    OFX::IntParam* period = nullptr;
    OFX::DoubleParam* exposure = nullptr;
    OFX::DoubleParam* contrast = nullptr;
    OFX::DoubleParam* color = nullptr;
    OFX::DoubleParam* impact = nullptr;
    OFX::BooleanParam* enabled = nullptr;
};

}  // namespace tamsolen::ofx
