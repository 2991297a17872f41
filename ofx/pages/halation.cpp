/*
 * Runs the halation page from one constant table that defines the controls, finds them on an
 * instance and copies their values into the state. The methods add what the table does not cover:
 * two sliders that push each other, a blue compensation that can be held back, and a mask switch
 * that follows the page's own switch. Edits in changed_param write only to the controls; values
 * reach the state in update_state.
 */
#include "ofx/pages/halation.h"

#include <utility>

namespace tamsolen::ofx {

namespace {

using namespace pages;

// This decides whether the slider is shown, while the constructor's hide_blue_compensation decides
// whether its value counts. The two have to agree, or a visible slider would do nothing or a
// hidden one would still have an effect.
bool blue_compensation_shown(plugin::Group group) {
    return !plugin::halation_hides_blue_compensation(group);
}

constexpr Parameter kParameters[] = {
    {.kind = Kind::group,
     .name = "halationGroup",
     .labels = {"Halation", "Halation", "Processing Halation From Red Wave Components"},
     .hint = "Halation"},
    {.kind = Kind::amount,
     .name = HalationContext::kLow,
     .labels = same("Source Limiter"),
     .hint = "Set Source Brightness Limiter",
     .value = TSLN_STATE(halation.exposure.low)},
    {.kind = Kind::amount,
     .name = HalationContext::kHigh,
     .labels = same("Background Gain"),
     .hint = "Set Background Gain Level",
     .value = TSLN_STATE(halation.exposure.high)},
    {.kind = Kind::amount,
     .name = "halationEdgeBlending",
     .labels = same("Smoothness"),
     .hint = "Set Halation Smoothness",
     .value = TSLN_STATE(halation.smoothness)},
    {.kind = Kind::amount,
     .name = "halationDiffusion",
     .labels = same("Local Diffusion"),
     .hint = "Apply Local Halation Diffusion",
     .value = TSLN_STATE(halation.local_diffusion)},
    {.kind = Kind::amount,
     .name = "halationSaveLights",
     .labels = same("Global Diffusion"),
     .hint = "Apply Global Halation and Scattering",
     .value = TSLN_STATE(halation.global_diffusion)},
    {.kind = Kind::amount,
     .name = "halationPower",
     .labels = same("Amplify"),
     .hint = "Apply Halation Amplify",
     .value = TSLN_STATE(halation.power)},
    {.kind = Kind::amount,
     .name = "halationHue",
     .labels = same("Hue"),
     .hint = "Apply Halation Hue",
     .value = TSLN_STATE(halation.hue)},
    {.kind = Kind::amount,
     .name = HalationContext::kBlueCompensation,
     .labels = same("Blue Comp."),
     .hint = "Set Blue Compensation under Halation",
     .value = TSLN_STATE(halation.blue_compensation),
     .shown_when = blue_compensation_shown},
    {.kind = Kind::amount,
     .name = "halationOpacity",
     .labels = same("Impact"),
     .hint = "Apply Halation Impact",
     .value = TSLN_STATE(halation.opacity)},
    {.kind = Kind::toggle,
     .name = HalationContext::kMaskMode,
     .labels = same("Mask Mode"),
     .flags = fixed | off_when_missing,
     .value = TSLN_STATE(halation.mask_view.mode)},
    {.kind = Kind::toggle,
     .name = HalationContext::kEnabled,
     .labels = same("Enabled"),
     .flags = fixed | off_when_missing,
     .value = TSLN_STATE(halation.enabled),
     .enabled_by = plugin::Group::halation},
};

}  // namespace

std::span<const Parameter> HalationContext::parameters() {
    return kParameters;
}

HalationContext::HalationContext(plugin::Group group, plugin::Group group2,
                                 std::shared_ptr<platform::User> user, OFX::ImageEffect* effect,
                                 bool hide_blue_compensation)
    : EffectContext(group, group2, std::move(user), effect),
      hide_blue_compensation(hide_blue_compensation),
      params(kParameters) {
    // A pointer left null switches off only the rule that needs it, because the table's update
    // does not go through these four.
    params.fetch(effect);
    low = params.find<OFX::DoubleParam>(kLow);
    high = params.find<OFX::DoubleParam>(kHigh);
    mask_mode = params.find<OFX::BooleanParam>(kMaskMode);
    enabled = params.find<OFX::BooleanParam>(kEnabled);
}

HalationContext::~HalationContext() = default;

void HalationContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                               OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

State HalationContext::changed_param(State state, const OFX::InstanceChangedArgs& args,
                                     const std::string& name) {
    // The control just edited wins and the other follows. With the gain at 0.5, raising the
    // limiter to 0.7 sets the gain to 0.7; with the limiter at 0.5, lowering the gain to 0.3 sets
    // the limiter to 0.3.
    if (low && high && (name == kLow || name == kHigh)) {
        const double limiter = low->getValueAtTime(args.time);
        const double gain = high->getValueAtTime(args.time);
        // The test is strict, so once the two values are equal a further call writes nothing.
        if (limiter > gain) {
            if (name == kLow)
                high->setValue(limiter);
            else
                low->setValue(gain);
        }
    }
    return EffectContext::changed_param(std::move(state), args, name);
}

State HalationContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    // A hidden blue compensation is never read: the state keeps what it had.
    const State::Limits blue_compensation = state.halation.blue_compensation;
    params.update(state, args.time);
    // Has to come after the table's update, which may have written the slider's value. The whole
    // Limits object is put back: a state that arrived with 0.2 leaves with 0.2 even when the
    // slider stands at 0.5.
    if (hide_blue_compensation) state.halation.blue_compensation = blue_compensation;
    // Follows the value just read into the state, so it must stay below the update; the enabled
    // pointer is only tested for presence.
    if (enabled && mask_mode) mask_mode->setEnabled(state.halation.enabled);
    return state;
}

}  // namespace tamsolen::ofx
