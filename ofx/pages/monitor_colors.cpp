/*
 * Offers two monitoring switches and keeps a user from having both views on through their own
 * edits. The table defines the switches and carries their values into the state, while
 * changed_param acts on the host's controls alone. A switch turned off there reaches the state
 * when update_state next reads it.
 */
#include "ofx/pages/monitor_colors.h"

#include <utility>

namespace tamsolen::ofx {

namespace {

using namespace pages;

// Both views start off, whatever the masks say.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group,
     .name = "falseColorGroup",
     .labels = same("Monitor"),
     .hint = "Monitor Group",
     .open_when = plugin::monitor_colors_open},
    {.kind = Kind::toggle,
     .name = MonitorColorsContext::kFalseColors,
     .labels = {"False Color IRE, 16 zones", "Check False Colors", "Check False Colors"},
     .flags = fixed,
     .value = TSLN_STATE(output.false_colors.enabled)},
    {.kind = Kind::toggle,
     .name = MonitorColorsContext::kClippingColors,
     .labels = same("Clipping Indication"),
     .flags = fixed,
     .value = TSLN_STATE(output.clipping_colors.enabled)},
};

// Turns the switch off when it is on.
void turn_off(OFX::BooleanParam* param) {
    // Writes only when there is something to change, so a switch that is already off causes no
    // needless edit in the host.
    if (param && param->getValue()) param->setValue(false);
}

}  // namespace

std::span<const Parameter> MonitorColorsContext::parameters() {
    return kParameters;
}

MonitorColorsContext::MonitorColorsContext(plugin::Group group, plugin::Group group2,
                                           std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    params.fetch(effect);
    // Kept only for the exclusion in changed_param; update_state reads the switches through the
    // table.
    false_colors = params.find<OFX::BooleanParam>(kFalseColors);
    clipping_colors = params.find<OFX::BooleanParam>(kClippingColors);
}

MonitorColorsContext::~MonitorColorsContext() = default;

void MonitorColorsContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                    OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

State MonitorColorsContext::changed_param(State state, const OFX::InstanceChangedArgs& args,
                                          const std::string& name) {
    state = EffectContext::changed_param(std::move(state), args, name);
    // Only the user's own edits exclude the other view: a host or plug-in change may set both.
    if (args.reason != OFX::eChangeUserEdit) return state;
    // The write made here is the plug-in's own edit, so a change reported for it stops at the
    // reason test above and the switches do not chase each other. Example: with false colours on,
    // a user who turns clipping on gets false colours turned off.
    if (false_colors && name == kFalseColors) turn_off(clipping_colors);
    if (clipping_colors && name == kClippingColors) turn_off(false_colors);
    return state;
}

State MonitorColorsContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    // Both values are taken as they stand. The exclusion is not applied again here, so two
    // switches set by the host both arrive as on.
    params.update(state, args.time);
    return state;
}

}  // namespace tamsolen::ofx
