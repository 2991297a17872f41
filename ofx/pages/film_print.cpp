/*
 * Builds the print page from one constant table: describe turns it into host parameters, the
 * constructor fetches an instance's parameters and caches those that need logic of their own, and
 * update_state writes the table's values and then the chosen print into the state. The print
 * selector holds either a string id or an index, and an index has meaning only through print_list,
 * so that list and the options are replaced together. User edits go through changed_param, which
 * couples the three filters and sets up the white target before handing over to the base class.
 */
#include "ofx/pages/film_print.h"

#include <utility>

#include "foundation/log.h"
#include "foundation/singleton.h"
#include "profiles/film_profile_storage.h"

namespace tamsolen::ofx {

namespace {

using namespace pages;
using Settings::Main::Print::film_print_list;
using Settings::Main::Print::shared_film_print_list;

// Passed to get_ids and get_by_id alike, so that ids are listed and looked up under the same
// version argument.
constexpr int kAnyDatabaseVersion = -1;

// A row's .value names the state field it belongs to. The selector row has none, so the chosen
// print reaches the state through a separate call in update_state.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group,
     .name = "printCorrectionGroup",
     .labels = same("Print"),
     .hint = "Print Options",
     .defined_when = plugin::print_correction_defined,
     .shown_when = plugin::print_correction_visible},
    {.kind = Kind::string_choice,
     .name = FilmPrintContext::kProfileList,
     .labels = same("Profile"),
     .hint = "Choose Print Profile",
     .flags = from_profiles,
     .defined_when = plugin::print_media_offered},
    {.kind = Kind::push_button,
     .name = FilmPrintContext::kDownloadButton,
     .labels = same("Download Profiles"),
     .flags = secret,
     .defined_when = plugin::print_media_offered},
    // The print's white target moves in hundredths over two stops either way.
    {.kind = Kind::slider,
     .name = FilmPrintContext::kWhiteTarget,
     .labels = same("Target White"),
     .hint = "Target White",
     .value = TSLN_STATE(print.print_media.iso_index),
     .range = {-2.0, 2.0},
     .increment = 0.01,
     .defined_when = plugin::print_media_offered},
    {.kind = Kind::int_value,
     .name = "printProfileHash",
     .labels = same("Current Print Hash"),
     .hint = "",
     .flags = secret | fixed | off_page,
     .defined_when = plugin::print_media_offered},
    {.kind = Kind::slider,
     .name = "printCorrectionExposure",
     .labels = same("Exposure (Ev)"),
     .hint = "Apply film positive slide Exposure correction",
     .value = TSLN_STATE(print.exposure),
     .range = {-3.0, 3.0},
     .increment = 0.01},
    {.kind = Kind::amount,
     .name = "printCorrectionContrast",
     .labels = same("Tonal Contrast"),
     .hint = "Apply film positive slide Contrast correction",
     .value = TSLN_STATE(print.tonal_contrast)},
    {.kind = Kind::amount,
     .name = "printCorrectionColorDensity",
     .labels = same("Color Density"),
     .hint = "Apply film positive slide Color Density correction",
     .value = TSLN_STATE(print.color_density)},
    {.kind = Kind::amount,
     .name = "printCorrectionSaturation",
     .labels = same("Saturation"),
     .hint = "Apply film saturation correction",
     .value = TSLN_STATE(print.saturation)},
    {.kind = Kind::toggle,
     .name = "printCorrectionFilmEmulation",
     .labels = same("Analogue Range Limiter"),
     .flags = fixed,
     .value = TSLN_STATE(print.print_film_emulation)},
    {.kind = Kind::toggle,
     .name = "printCorrectionEnabled",
     .labels = same("Enabled"),
     .flags = fixed,
     .value = TSLN_STATE(print.enabled)},

    {.kind = Kind::group,
     .name = "colorHeadGroup",
     .labels = {"Color Head", "YMC CH", "Color Head"},
     .hint = "YMC Color Head",
     .defined_when = plugin::color_head_defined,
     .shown_when = plugin::color_head_visible},
    {.kind = Kind::amount,
     .name = FilmPrintContext::kYellow,
     .labels = same("Yellow - Blue"),
     .hint = "Apply Yellow Filter",
     .value = TSLN_STATE(print.color_head.yellow)},
    {.kind = Kind::amount,
     .name = FilmPrintContext::kMagenta,
     .labels = same("Magenta - Green"),
     .hint = "Apply Magenta Filter",
     .value = TSLN_STATE(print.color_head.magenta)},
    {.kind = Kind::amount,
     .name = FilmPrintContext::kCyan,
     .labels = same("Cyan - Red"),
     .hint = "Apply Cyan Filter",
     .value = TSLN_STATE(print.color_head.cyan)},
    {.kind = Kind::toggle,
     .name = FilmPrintContext::kGang,
     .labels = {"Gang", "Gang", "Gang Filters"},
     .flags = fixed,
     .value = TSLN_STATE(print.color_head.colors_gang)},
    {.kind = Kind::amount,
     .name = "colorHeadShadowsHue",
     .labels = same("Shadows Tone"),
     .hint = "Shadow Tone",
     .value = TSLN_STATE(print.toning.shadows)},
    {.kind = Kind::amount,
     .name = "colorHeadMidtonesHue",
     .labels = same("Midtones Tone"),
     .hint = "Midtones Tone",
     .value = TSLN_STATE(print.toning.midtones)},
    {.kind = Kind::amount,
     .name = "colorHeadHighlightsHue",
     .labels = same("Highlights Tone"),
     .hint = "Highlight Tone",
     .value = TSLN_STATE(print.toning.highlights)},
    {.kind = Kind::amount,
     .name = "colorHeadPreserveExposure",
     .labels = same("Preserve Exposure"),
     .hint = "Preserve Exposure",
     .value = TSLN_STATE(print.color_head.preserve_exposure)},
    {.kind = Kind::amount,
     .name = "colorHeadImpact",
     .labels = same("Impact"),
     .hint = "CH Impact",
     .value = TSLN_STATE(print.color_head.blending.opacity)},
    {.kind = Kind::toggle,
     .name = "colorHeadEnabled",
     .labels = {"Enabled", "Enabled", "Enable Color Head"},
     .value = TSLN_STATE(print.color_head.enabled),
     .enabled_by = plugin::Group::color_head},
};

}  // namespace

// The constructor builds params from the same table, so callers and the live page see the same
// rows. The span points to static storage and does not expire.
std::span<const Parameter> FilmPrintContext::parameters() {
    return kParameters;
}

// The user argument is moved into the base class; update_profile_selector, called in the body,
// works with the inherited member.
FilmPrintContext::FilmPrintContext(plugin::Group group, plugin::Group group2,
                                   std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    // Without an effect there is nothing to fetch: the cached pointers keep their null defaults,
    // which the methods below test before use.
    if (!effect) return;
    params.fetch(effect);
    // One name is looked up as two types, since the kind of choice behind it depends on the host.
    // Later code tests each pointer separately.
    profile_list = params.find<OFX::StrChoiceParam>(kProfileList);
    profile_index = params.find<OFX::ChoiceParam>(kProfileList);
    download_button = params.find<OFX::PushButtonParam>(kDownloadButton);
    white_target = params.find<OFX::DoubleParam>(kWhiteTarget);
    gang = params.find<OFX::BooleanParam>(kGang);
    filters[0] = params.find<OFX::DoubleParam>(kYellow);
    filters[1] = params.find<OFX::DoubleParam>(kMagenta);
    filters[2] = params.find<OFX::DoubleParam>(kCyan);
    // Has to come last: it returns at once while both selector pointers are null, and it also uses
    // the button and the white target found above.
    update_profile_selector();
}

FilmPrintContext::~FilmPrintContext() = default;

void FilmPrintContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    // The defaults given here and the values changed_param resets to both come from
    // default_state(), so the two agree.
    params.describe(descriptor, page, default_state(), group, group2);
}

// Rebuilds the shared list from the store, reads the current choice, copies the shared list,
// refills the options and restores the choice by id. It runs at construction and again from
// update_selectors, so it must cope with a selector that is already filled.
void FilmPrintContext::update_profile_selector() {
    log::print("Print Film profiles db status: update profiles selector...");
    if (!profile_list && !profile_index) return;
    if (!user) {
        log::print("Print Film profiles db error: user container is null");
        return;
    }
    shared_film_print_list& shared = SimpleSingleton<shared_film_print_list>::Instance();
    const auto& store = user->get_print_profile_storage();
    const std::vector<std::string> ids = store.get_ids(kAnyDatabaseVersion);
    // Counts the records found, not the ids: three ids with two records give 2 and hide the
    // download button, three ids with no record give 0 and show it.
    size_t added = 0;
    if (!ids.empty()) {
        // A fresh list, not the shared one, so that prints from an earlier refresh which have left
        // the store are not carried over.
        film_print_list rebuilt;  // the built-in entries
        for (const std::string& id : ids) {
            if (auto record = store.get_by_id(id, kAnyDatabaseVersion)) {
                rebuilt.add(*record);
                ++added;
            }
        }
        // Handed over only when complete. With no ids in the store this is skipped and the shared
        // list stays as it was.
        shared.set(std::move(rebuilt));
    }
    // Read against the list the options were filled from, before it is replaced.
    const std::string chosen = chosen_profile();
    // A copy of the page's own, so that a later change of the shared list cannot shift what this
    // selector's indexes refer to.
    print_list = *shared.get();
    if (download_button) download_button->setIsSecret(added > 0);

    // The loop below appends, so without this reset each refresh would add the whole list again.
    if (profile_list && profile_list->getNOptions() > 0) profile_list->resetOptions();
    if (profile_index && profile_index->getNOptions() > 0) profile_index->resetOptions();
    int chosen_index = -1;
    for (size_t i = 0; i < print_list.size(); ++i) {
        const auto& entry = print_list[i];
        // Options are added in print_list order, which makes option i the same print as
        // print_list[i]; chosen_profile depends on this.
        if (profile_list) profile_list->appendOption(entry.id, entry.name);
        if (profile_index) profile_index->appendOption(entry.name);
        log::print(" === Print Film profile[%i] %s added, default=%i, hash = %i, WB = %i", int(i),
                   entry.id.c_str(), int(i == 0), int(entry.id_hash), int(entry.wb));
        // Matched by id because positions move: if the chosen print was at 2 and a refresh puts
        // another before it, it is found at 3 and the index becomes 3.
        if (entry.id == chosen) {
            if (profile_list) profile_list->setValue(chosen);
            if (profile_index) profile_index->setValue(int(i));
            chosen_index = int(i);
            log::print(" === Print Film profile[%s] %s set as CURRENT", entry.id.c_str(), entry.name.c_str());
        }
    }
    // An index keeps no id: a print that is gone must not leave its place to another one.
    if (profile_index && chosen_index < 0 && !chosen.empty()) profile_index->setValue(0);
    // Disabled first, so it stays locked when the chosen print was not found. Only the enabling
    // changes here, not the value, so a refresh does not discard the user's white target.
    if (white_target) {
        white_target->setEnabled(false);
        log::print(" === Print Film profile INDEX = %i", chosen_index);
        if (chosen_index >= 0) {
            const bool wb = print_list[size_t(chosen_index)].wb;
            white_target->setEnabled(wb);
            log::print(" === Print Film profile[%i] set WB = %i", chosen_index, int(wb));
        }
    }
    // front() needs a non-empty list. Both kinds of choice get the same default, the first print.
    if (!print_list.empty()) {
        if (profile_list) profile_list->setDefault(print_list.front().id);
        if (profile_index) profile_index->setDefault(0);
    }
}

// An index is translated through print_list, so the answer is right only while that list matches
// the options. With three prints, index 2 gives the third id, while -1 or 3 gives an empty string.
std::string FilmPrintContext::chosen_profile() const {
    if (profile_list) return profile_list->getValue();
    if (!profile_index) return {};
    const int index = profile_index->getValue();
    return index >= 0 && size_t(index) < print_list.size() ? print_list[size_t(index)].id : std::string();
}

// Null stands for a name that is no filter as well as for a filter this instance lacks, so the
// caller needs a single test.
OFX::DoubleParam* FilmPrintContext::filter_named(const std::string& name) const {
    if (name == kYellow) return filters[0];
    if (name == kMagenta) return filters[1];
    if (name == kCyan) return filters[2];
    return nullptr;
}

State FilmPrintContext::changed_param(State state, const OFX::InstanceChangedArgs& args,
                                      const std::string& name) {
    // Only the user's own edits: the values this page sets come back as the plug-in's edits and
    // must not start another round of copying.
    if (args.reason != OFX::eChangeUserEdit) return state;
    // A missing gang switch counts as off, and the filters then move independently.
    const bool ganged = gang && gang->getValue();

    if (name == kGang) {
        // Switching the gang on puts each filter at its own default; switching it off leaves the
        // values where they are.
        if (ganged) {
            const State::ColorHead& head = default_state().print.color_head;
            const float starts[] = {head.yellow.value, head.magenta.value, head.cyan.value};
            for (int i = 0; i < 3; ++i)
                if (filters[i]) filters[i]->setValue(starts[i]);
        }
    } else if (OFX::DoubleParam* moved = filter_named(name); moved && ganged) {
        // With the gang on, moving yellow to 10 sets magenta and cyan to 10 as well. The moved
        // filter itself is not written again.
        const double value = moved->getValueAtTime(args.time);
        for (OFX::DoubleParam* other : filters)
            if (other && other != moved) other->setValue(value);
    }

    if (name == kProfileList && (profile_list || profile_index)) {
        const std::string id = chosen_profile();
        log::print("Print Film profile[%s] is changed", id.c_str());
        for (const auto& entry : print_list) {
            if (entry.id != id) continue;
            // A print with wb set unlocks the white target and puts it back to its default; one
            // without it locks the slider but leaves the value alone.
            if (white_target) {
                white_target->setEnabled(entry.wb);
                if (entry.wb) white_target->setValue(default_state().print.print_media.iso_index);
            }
            break;
        }
    }
    return EffectContext::changed_param(std::move(state), args, name);
}

// The state passes through unchanged, since the refill works on host parameters and print lists;
// update_state brings the choice into the state.
State FilmPrintContext::update_selectors(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    update_profile_selector();
    return state;
}

// The base class goes first, then the table's values, then the print. Without a user the print
// lookup is skipped and the rest still applies.
State FilmPrintContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    params.update(state, args.time);
    // The state resolves the choice against the print list; a choice it cannot resolve leaves the
    // reference without a file, which the chain treats as no print LUT.
    if ((profile_list || profile_index) && user) (void)state.update_print_profile(chosen_profile(), *user);
    return state;
}

}  // namespace tamsolen::ofx
