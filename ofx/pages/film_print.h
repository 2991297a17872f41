#pragma once

// The film print page: the print stock, the print correction (exposure, tonal contrast, colour
// density, saturation, the analogue range limiter) and the printer's colour head (yellow, magenta
// and cyan filters, split toning, exposure preservation and impact). With film breath alone the
// page is there but hidden: its values are the base the breath moves about.

#include <memory>
#include <span>
#include <string>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"
#include "state/settings.h"

namespace tamsolen::ofx {

class FilmPrintContext : public EffectContext {
  public:
    static constexpr const char* kProfileList = "printProfileList";
    static constexpr const char* kDownloadButton = "printDownloadButton";
    static constexpr const char* kWhiteTarget = "printIndexISO";
    static constexpr const char* kYellow = "slideColorHeadYellow";
    static constexpr const char* kMagenta = "slideColorHeadMagenta";
    static constexpr const char* kCyan = "slideColorHeadCyan";
    static constexpr const char* kGang = "colorHeadGang";

    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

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
    OFX::DoubleParam* filter_named(const std::string& name) const;
    // The id of the chosen print, whichever kind of choice holds it; empty when none is chosen.
    std::string chosen_profile() const;

    pages::PageParameters params;
    OFX::StrChoiceParam* profile_list = nullptr;
    // Where the host has no string choices, the selector is a choice by index into the print list.
    OFX::ChoiceParam* profile_index = nullptr;
    OFX::DoubleParam* white_target = nullptr;
    OFX::PushButtonParam* download_button = nullptr;
    OFX::BooleanParam* gang = nullptr;
    OFX::DoubleParam* filters[3] = {};  // yellow, magenta, cyan

    Settings::Main::Print::film_print_list print_list;
};

}  // namespace tamsolen::ofx
