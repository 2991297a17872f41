/*
 * Offers the films for which the user's store returns a record, keeps the choice across a refill,
 * and at render time writes the table's values and the chosen film into the state. The selector
 * holds a string id or an index, and an index has meaning only through listed, the ids in option
 * order. A refill therefore reads the choice first, lets fill replace options and listed together,
 * and then restores the choice by id. An empty store leaves one disabled placeholder.
 */
#include "ofx/pages/film_profile.h"

#include <algorithm>
#include <utility>

#include "foundation/log.h"
#include "profiles/film_profile_storage.h"
#include "profiles/user.h"
#include "state/defaults.h"

namespace tamsolen::ofx {

namespace {

using namespace pages;

constexpr int kAnyDatabaseVersion = -1;
constexpr const char* kEmptyStoreHint = "Check updates to download profiles";

constexpr Parameter kParameters[] = {
    {.kind = Kind::group, .name = "profilesGroup", .labels = same("Film"), .hint = "Tamsolen Film Profiles"},
    // Hidden records of the instance; nothing reads them.
    {.kind = Kind::int_value, .name = "instanceId", .labels = same("ID"), .flags = secret | not_evaluated},
    {.kind = Kind::moment,
     .name = "updatedAt",
     .labels = same("Updated At"),
     .flags = secret | not_evaluated | top_level},
    // Filled from the film store on the instance.
    {.kind = Kind::string_choice,
     .name = FilmProfileContext::kProfileList,
     .labels = same("Profile"),
     .hint = "Choose Film Profile",
     .flags = from_profiles},
    {.kind = Kind::push_button,
     .name = FilmProfileContext::kDownloadButton,
     .labels = same("Download Profiles"),
     .flags = secret},
    {.kind = Kind::int_value,
     .name = "profileHash",
     .labels = same("Current Film Hash"),
     .flags = secret | fixed | off_page | unsaved},
    {.kind = Kind::slider,
     .name = "indexISO",
     .labels = same("Push/Pull (Ev)"),
     .hint = "Apply Film Pull/Push Correction",
     .value = TSLN_STATE(film.iso_index),
     .range = {-2.0, 2.0},
     .increment = 0.01},
    {.kind = Kind::toggle,
     .name = "profileEnabled",
     .labels = same("Enabled"),
     .flags = fixed | off_page,
     .value = TSLN_STATE(film.enabled),
     .enabled_by = plugin::Group::film_profile},
};

}  // namespace

std::span<const Parameter> FilmProfileContext::parameters() {
    return kParameters;
}

FilmProfileContext::FilmProfileContext(plugin::Group group, plugin::Group group2,
                                       std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    // Without an effect the selector pointers stay null, and update_profile_selector and
    // update_state pass over the selector.
    if (!effect) return;
    params.fetch(effect);
    profile_list = params.find<OFX::StrChoiceParam>(kProfileList);
    profile_index = params.find<OFX::ChoiceParam>(kProfileList);
    download_button = params.find<OFX::PushButtonParam>(kDownloadButton);
    // Needs the pointers found above. Running it here fills a new instance's selector without
    // waiting for update_selectors.
    update_profile_selector();
}

FilmProfileContext::~FilmProfileContext() = default;

void FilmProfileContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                  OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

// An index is looked up in listed, so it must be read while listed still describes the options
// shown. With two ids, index 1 gives the second, while 2 or -1 gives an empty string.
std::string FilmProfileContext::chosen_id(double time) const {
    if (profile_list) return profile_list->getValueAtTime(time);
    if (!profile_index) return {};
    const int index = profile_index->getValueAtTime(time);
    return index >= 0 && std::size_t(index) < listed.size() ? listed[std::size_t(index)] : std::string();
}

// Expects a caption for each id, in the same order, and at least one selector pointer: the else
// branch uses profile_index without a test, relying on the caller's early return.
void FilmProfileContext::fill(const std::vector<std::string>& ids, const std::vector<std::string>& captions) {
    if (profile_list) {
        if (profile_list->getNOptions() > 0) profile_list->resetOptions();
        for (std::size_t i = 0; i < ids.size(); ++i) profile_list->appendOption(ids[i], captions[i]);
    } else {
        if (profile_index->getNOptions() > 0) profile_index->resetOptions();
        for (const std::string& caption : captions) profile_index->appendOption(caption);
    }
    // Recorded for both kinds of choice, because index_of searches it and chosen_id translates
    // indexes through it.
    listed = ids;
}

void FilmProfileContext::update_profile_selector() {
    log::print("Profiles db status: update profiles selector...");
    if (!profile_list && !profile_index) return;
    if (!user) {
        log::print("Profiles db error: user container is null");
        return;
    }
    // Hint and enabling work the same for both kinds, so one base reference serves; the return
    // above ensures that one pointer is set.
    OFX::ValueParam& selector = profile_list ? static_cast<OFX::ValueParam&>(*profile_list) : *profile_index;
    const auto& store = user->get_film_profile_storage();
    // Must precede fill: index 1 of {a, b} means b, but once the list is {a, c, b} the same index
    // would mean c.
    const std::string chosen = chosen_id(0);
    const std::vector<std::string> ids = store.get_ids(kAnyDatabaseVersion);

    if (ids.empty()) {
        // Only the default is set in this branch, not the value, so the placeholder is not written
        // over the instance's choice.
        fill({kUpdateProfiles}, {kUpdateProfilesLabel});
        selector.setHint(kEmptyStoreHint);
        if (profile_list)
            profile_list->setDefault(kUpdateProfiles);
        else
            profile_index->setDefault(0);
        // The placeholder is no film to pick; the selector is enabled again once the store has
        // ids.
        selector.setEnabled(false);
        if (download_button) download_button->setIsSecret(false);
        log::print("Profiles db is empty: user container path: %s", user->get_film_luts_dir(false).c_str());
        return;
    }

    std::vector<std::string> found, captions;
    for (const std::string& id : ids)
        if (auto record = store.get_by_id(id, kAnyDatabaseVersion)) {
            // Id and caption are added together, and only when the record is found, which keeps
            // both vectors equally long. Three ids with one record missing give two options.
            found.push_back(id);
            captions.push_back(record->caption);
        }
    fill(found, captions);
    selector.setEnabled(true);
    // Gives listed.size() for an id that is not there, hence the comparison before each use. It
    // searches the new options, since fill has already run.
    auto index_of = [&](const std::string& id) {
        return int(std::find(listed.begin(), listed.end(), id) - listed.begin());
    };
    // The profile chosen stays chosen while the store holds it as an actual profile.
    if (auto record = store.get_by_id(chosen, kAnyDatabaseVersion); record && store.get_index(*record) >= 0) {
        if (profile_list)
            profile_list->setValue(chosen);
        else if (std::size_t(index_of(chosen)) < listed.size())
            profile_index->setValue(index_of(chosen));
    }
    // The default is independent of the restored choice. If the store lacks the standard profile,
    // this step leaves the default untouched.
    if (auto standard = store.get_by_id(Defaults::default_profile_id, kAnyDatabaseVersion)) {
        if (profile_list)
            profile_list->setDefault(standard->id);
        else if (std::size_t(index_of(standard->id)) < listed.size())
            profile_index->setDefault(index_of(standard->id));
    }
    if (download_button) download_button->setIsSecret(true);
}

State FilmProfileContext::update_selectors(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    update_profile_selector();
    return state;
}

// The table covers the push/pull and the switch; the film is resolved separately, because its
// selector row names no state field.
State FilmProfileContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    params.update(state, args.time);
    // An id the store does not know (the placeholder among them) leaves the reference without a file.
    if ((profile_list || profile_index) && user) (void)state.update_film_profile(chosen_id(args.time), *user);
    return state;
}

}  // namespace tamsolen::ofx
