#pragma once

// The film print page: the print stock, the print correction (exposure, tonal contrast, colour
// density, saturation, the analogue range limiter) and the printer's colour head (yellow, magenta
// and cyan filters, split toning, exposure preservation and impact). With film breath alone the
// page is there but hidden: its values are the base the breath moves about.

#include <memory>
#include <string>

#include "ofx/effect_context.h"
#include "state/settings.h"

namespace tamsolen::ofx {

class FilmPrintContext : public EffectContext {
  public:
    static constexpr const char* kPrintGroup = "printCorrectionGroup";
    static constexpr const char* kProfileList = "printProfileList";
    static constexpr const char* kDownloadButton = "printDownloadButton";
    static constexpr const char* kWhiteTarget = "printIndexISO";
    static constexpr const char* kProfileHash = "printProfileHash";
    static constexpr const char* kExposure = "printCorrectionExposure";
    static constexpr const char* kContrast = "printCorrectionContrast";
    static constexpr const char* kColorDensity = "printCorrectionColorDensity";
    static constexpr const char* kSaturation = "printCorrectionSaturation";
    static constexpr const char* kFilmEmulation = "printCorrectionFilmEmulation";
    static constexpr const char* kPrintEnabled = "printCorrectionEnabled";
    static constexpr const char* kHeadGroup = "colorHeadGroup";
    static constexpr const char* kYellow = "slideColorHeadYellow";
    static constexpr const char* kMagenta = "slideColorHeadMagenta";
    static constexpr const char* kCyan = "slideColorHeadCyan";
    static constexpr const char* kGang = "colorHeadGang";
    static constexpr const char* kShadows = "colorHeadShadowsHue";
    static constexpr const char* kMidtones = "colorHeadMidtonesHue";
    static constexpr const char* kHighlights = "colorHeadHighlightsHue";
    static constexpr const char* kPreserveExposure = "colorHeadPreserveExposure";
    static constexpr const char* kImpact = "colorHeadImpact";
    static constexpr const char* kHeadEnabled = "colorHeadEnabled";

    FilmPrintContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* effect);
    ~FilmPrintContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    // User edits only: the gang resets the filters and copies one filter to the others; a new
    // print profile decides whether its white target may be changed.
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_selectors(State state, const OFX::InstanceChangedArgs& args,
                           const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    // Refills the print profile selector from the print list, keeping the chosen print.
    void update_profile_selector();
    const Settings::Main::Print::film_print_list& get_print_list() const { return print_list; }

  private:
    void define_print_correction(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor);
    void define_color_head(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor);
    OFX::DoubleParam* filter_named(const std::string& name) const;

    OFX::DoubleParam* exposure = nullptr;
    OFX::DoubleParam* contrast = nullptr;
    OFX::DoubleParam* color_density = nullptr;
    OFX::DoubleParam* saturation = nullptr;
    OFX::BooleanParam* film_emulation = nullptr;
    OFX::StrChoiceParam* profile_list = nullptr;
    OFX::DoubleParam* white_target = nullptr;
    OFX::BooleanParam* print_enabled = nullptr;
    OFX::PushButtonParam* download_button = nullptr;
    OFX::DoubleParam* yellow = nullptr;
    OFX::DoubleParam* magenta = nullptr;
    OFX::DoubleParam* cyan = nullptr;
    OFX::DoubleParam* preserve_exposure = nullptr;
    OFX::DoubleParam* impact = nullptr;
    OFX::BooleanParam* head_enabled = nullptr;
    OFX::BooleanParam* gang = nullptr;
    OFX::DoubleParam* shadows = nullptr;
    OFX::DoubleParam* midtones = nullptr;
    OFX::DoubleParam* highlights = nullptr;

    Settings::Main::Print::film_print_list print_list;
};

}  // namespace tamsolen::ofx
