/*
 * Feeds the expand settings into the state from one of two tables that differ only in the name of
 * their group. The plugin group decides which table applies, and the constructor binds it once, so
 * describing, fetching and updating all use the same one. The colour mode bypasses the table's own
 * reading: update_state turns its index into a mode value.
 */
#include "ofx/pages/film_expand.h"

#include <array>
#include <utility>

#include "state/settings.h"

namespace tamsolen::ofx {

namespace {

using namespace pages;
namespace color_mode = Settings::Main::Expand::colorMode;

// The size 5 must match the entries: with one removed, the array would still compile and end in an
// empty parameter. The group name is stored as a pointer, so it has to outlive the table.
constexpr std::array<Parameter, 5> table(const char* group_name) {
    return {{
        {.kind = Kind::group,
         .name = group_name,
         .labels = same("Expand"),
         .hint = "Expand",
         .open_when = always},
        {.kind = Kind::amount,
         .name = "blackPoint",
         .labels = same("Black Point"),
         .hint = "Apply black point correction",
         .value = TSLN_STATE(expand.blacks)},
        {.kind = Kind::amount,
         .name = "whitePoint",
         .labels = same("White Point"),
         .hint = "Apply white point correction",
         .value = TSLN_STATE(expand.whites)},
        // Read by index: the state holds the mode the index stands for.
        {.kind = Kind::choice,
         .name = FilmExpandContext::kColorMode,
         .labels = same("Color Mode"),
         .hint = "Choose Expanding Color Mode",
         .flags = fixed,
         .options = &color_mode::names},
        {.kind = Kind::toggle,
         .name = "expandEnabled",
         .labels = same("Enabled"),
         .flags = fixed,
         .value = TSLN_STATE(expand.enabled),
         .enabled_by = plugin::Group::film_expand},
    }};
}

// Both tables are named constants because parameters() returns a view of them; a view of a table
// built on the spot would dangle.
constexpr auto kParameters = table(FilmExpandContext::kGroup);
constexpr auto kParametersBesideBlur = table(FilmExpandContext::kGroupBesideBlur);

}  // namespace

std::span<const Parameter> FilmExpandContext::parameters(plugin::Group group) {
    if (plugin::has_page(group, plugin::Page::blur)) return kParametersBesideBlur;
    return kParameters;
}

// Calling parameters(group) in the initialiser list works because it is static and needs no
// finished object.
FilmExpandContext::FilmExpandContext(plugin::Group group, plugin::Group group2,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(parameters(group)) {
    params.fetch(effect);
    color_mode = params.find<OFX::ChoiceParam>(kColorMode);
}

FilmExpandContext::~FilmExpandContext() = default;

void FilmExpandContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                 OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

State FilmExpandContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    params.update(state, args.time);
    // The mode does not animate: its one value holds at every time.
    const int index = color_mode ? color_mode->getValue() : 0;
    // An index outside the list falls back to the first mode, as a missing choice does, so the
    // list must never be empty. With two modes, index 1 picks the second, while 2 or -1 picks the
    // first.
    const bool listed = index >= 0 && std::size_t(index) < color_mode::values.size();
    // Before "::" the name means the namespace alias, although the member of the same name hides
    // it elsewhere in this method.
    state.expand.value.mode = color_mode::values[listed ? std::size_t(index) : 0];
    // No parameter of this page feeds the impact, so every update sets it to 1, whatever the state
    // held before.
    state.expand.value.impact = 1;
    return state;
}

}  // namespace tamsolen::ofx
