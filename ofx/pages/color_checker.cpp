/*
 * Carries the chart choice and its switch from the host into the state, using one constant table
 * for declaring, fetching and reading them. No handles are kept, because the page does not react
 * to edits itself and update_state reads everything through the table.
 */
#include "ofx/pages/color_checker.h"

#include <utility>

#include "state/settings.h"

namespace tamsolen::ofx {

namespace {

using namespace pages;

// The choice stores its option index directly in chart_index, so the order of the names list
// decides which number the state receives for each option.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group,
     .name = "cc_Group",
     .labels = same("Color Checker Generator"),
     .hint = "Color Checker Group",
     .open_when = always},
    {.kind = Kind::choice,
     .name = "cc_Selector",
     .labels = same("CC Type"),
     .hint = "CC Type",
     .flags = fixed,
     .value = TSLN_STATE(color_checker.chart_index),
     .options = &Settings::Main::ColorChecker::names},
    {.kind = Kind::toggle,
     .name = "cc_Enabled",
     .labels = same("Enabled"),
     .flags = fixed,
     .value = TSLN_STATE(color_checker.enabled)},
};

}  // namespace

std::span<const Parameter> ColorCheckerContext::parameters() {
    return kParameters;
}

ColorCheckerContext::ColorCheckerContext(plugin::Group group, plugin::Group group2,
                                         std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    params.fetch(effect);
}

ColorCheckerContext::~ColorCheckerContext() = default;

void ColorCheckerContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                   OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

State ColorCheckerContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    // The reset has to stand between the two updates: a missing choice leaves its field untouched,
    // and an index already in the state would otherwise survive. When the choice exists, the next
    // line overwrites the 0.
    state.color_checker.chart_index = 0;
    params.update(state, args.time);
    return state;
}

}  // namespace tamsolen::ofx
