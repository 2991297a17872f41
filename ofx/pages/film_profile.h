#pragma once

// The film profile page: the film stock the picture is developed as, chosen from the user's film
// profile store, switched on or off, with a push/pull exposure correction. While the store is
// empty the selector offers only "Update Profiles", and the download button is shown.

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ofx/effect_context.h"
#include "ofx/pages/parameter_table.h"

namespace tamsolen::ofx {

class FilmProfileContext : public EffectContext {
  public:
    static constexpr const char* kProfileList = "profileList";
    static constexpr const char* kDownloadButton = "filmDownloadButton";
    // The selector's one option while the store is empty.
    static constexpr const char* kUpdateProfiles = "update_profiles";
    static constexpr const char* kUpdateProfilesLabel = "Update Profiles";

    // The page's parameters, in the order the host shows them.
    static std::span<const pages::Parameter> parameters();

    FilmProfileContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                       OFX::ImageEffect* effect);
    ~FilmProfileContext() override;

    void describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                  OFX::ContextEnum context) override;
    State update_selectors(State state, const OFX::InstanceChangedArgs& args,
                           const std::string& name) override;
    // Takes the chosen profile, its switch and the push/pull at the render time; a profile the store
    // does not know applies nothing.
    State update_state(State state, const OFX::RenderArguments& args) override;

    // Refills the selector from the film store, keeping the chosen profile while the store has it.
    void update_profile_selector();

  private:
    // The chosen profile's id (at `time`), whichever kind of choice holds it.
    std::string chosen_id(double time) const;
    void fill(const std::vector<std::string>& ids, const std::vector<std::string>& captions);

    pages::PageParameters params;
    // A choice of strings (the ids), or by index in hosts without string choices.
    OFX::StrChoiceParam* profile_list = nullptr;
    OFX::ChoiceParam* profile_index = nullptr;
    OFX::PushButtonParam* download_button = nullptr;
    // The ids of the options, in order.
    std::vector<std::string> listed;
};

}  // namespace tamsolen::ofx
