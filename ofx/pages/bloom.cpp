/*
 * Ties one constant parameter table to the bloom fields of the state. The table is declared to the
 * host in describe; a constructed instance then fetches its live parameters and keeps handles to
 * two of them, and update_state copies the values at the render time into the state. The enable
 * switch also acts between renders: changed_param writes it to the state and locks or unlocks the
 * mask mode.
 */
#include "ofx/pages/bloom.h"

#include <utility>

namespace tamsolen::ofx {

namespace {

using namespace pages;

// The two toggles take their names from the class constants because the constructor and
// changed_param match on the same strings; a literal here could drift away from those lookups. The
// mask mode lacks off_when_missing, so without its parameter the state's value stays.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group, .name = "bloomGroup", .labels = same("Bloom"), .hint = "Bloom"},
    {.kind = Kind::slider,
     .name = "bloomHighlightsThreshold",
     .labels = same("Highlights"),
     .hint = "Apply Highlights Threshold",
     .value = TSLN_STATE(bloom.bloom.thresholds.value),
     .range = {0, 100},
     .increment = 1},
    {.kind = Kind::amount,
     .name = "bloomFalloff",
     .labels = same("Source Limiter"),
     .hint = "Apply Source Limiter Level",
     .value = TSLN_STATE(bloom.falloff)},
    {.kind = Kind::amount,
     .name = "bloomDetails",
     .labels = same("Details"),
     .hint = "Apply Details Filter",
     .value = TSLN_STATE(bloom.edges_mask.details_radius)},
    {.kind = Kind::amount,
     .name = "bloomDiffusionDepth",
     .labels = same("Diffusion"),
     .hint = "Apply Diffusion Depth",
     .value = TSLN_STATE(bloom.bloom.diffusion_amount)},
    {.kind = Kind::amount,
     .name = "bloomAmplifyBrightness",
     .labels = same("Amplify"),
     .hint = "Apply Amplify Emitter Brightness",
     .value = TSLN_STATE(bloom.bloom.brightness_amplify)},
    {.kind = Kind::amount,
     .name = "bloomLightsMaskLevel",
     .labels = same("Save Lights"),
     .hint = "Apply Save Lights Level",
     .value = TSLN_STATE(bloom.lights_mask_level)},
    {.kind = Kind::amount,
     .name = "bloomSaturation",
     .labels = same("Saturation"),
     .hint = "Apply Bloom Saturation Level",
     .value = TSLN_STATE(bloom.saturation)},
    {.kind = Kind::amount,
     .name = "bloomImpact",
     .labels = same("Impact"),
     .hint = "Apply Bloom Impact",
     .value = TSLN_STATE(bloom.impact)},
    {.kind = Kind::toggle,
     .name = BloomContext::kMaskMode,
     .labels = same("Mask Mode"),
     .flags = fixed,
     .value = TSLN_STATE(bloom.mask_view.mode)},
    {.kind = Kind::toggle,
     .name = BloomContext::kEnabled,
     .labels = same("Enabled"),
     .flags = fixed | off_when_missing,
     .value = TSLN_STATE(bloom.enabled),
     .enabled_by = plugin::Group::bloom},
};

}  // namespace

std::span<const Parameter> BloomContext::parameters() {
    return kParameters;
}

BloomContext::BloomContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                           OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    // Must precede the lookups below: they are given no effect and can only search what was
    // fetched here. Either handle may stay null, so each use tests it first.
    params.fetch(effect);
    mask_mode = params.find<OFX::BooleanParam>(kMaskMode);
    enabled = params.find<OFX::BooleanParam>(kEnabled);
}

BloomContext::~BloomContext() = default;

void BloomContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                            OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

State BloomContext::changed_param(State state, const OFX::InstanceChangedArgs& args,
                                  const std::string& name) {
    if (mask_mode && name == kEnabled) {
        // A missing switch reads as off, the same answer update_state gives. For example, ticking
        // the box at frame 12 reads true at time 12, stores it and makes the mask mode editable.
        const bool on = enabled && enabled->getValueAtTime(args.time);
        state.bloom.enabled = on;
        mask_mode->setEnabled(on);
    }
    return EffectContext::changed_param(std::move(state), args, name);
}

State BloomContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    // Runs after the base class so that this page's values win wherever both write the same field.
    params.update(state, args.time);
    return state;
}

}  // namespace tamsolen::ofx
