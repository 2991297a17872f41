/*
 * Ties the vignette's parameters to the state through one table, which serves describing, fetching
 * and updating. The constructor fetches the instance's parameters, and update_state later passes
 * the state through the base class, then the table, then two settings the table does not cover.
 */
#include "ofx/pages/vignette.h"

#include <utility>

namespace tamsolen::ofx {

namespace {

using namespace pages;

// The table has static storage, so the spans that `params` and parameters() hold on it stay valid.
// Each name must match what the host saved in projects, and rows after the group row become its
// children.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group, .name = "vignetteGroup", .labels = same("Vignette"), .hint = "Vignette"},
    {.kind = Kind::amount,
     .name = "vignetteExposure",
     .labels = same("Exposure"),
     .hint = "Apply Vignette Exposure",
     .value = TSLN_STATE(vignette.exposure)},
    {.kind = Kind::amount,
     .name = "vignetteGradientSize",
     .labels = same("Size"),
     .hint = "Apply Vignette Size",
     .value = TSLN_STATE(vignette.gradient.size)},
    {.kind = Kind::amount,
     .name = "vignetteGradientFeather",
     .labels = same("Feather"),
     .hint = "Apply Vignette Feather",
     .value = TSLN_STATE(vignette.gradient.feather)},
    // Set only while the centre is dragged in the viewer; the user never sees it.
    {.kind = Kind::toggle,
     .name = VignetteContext::kPositionInteraction,
     .labels = same("Interaction"),
     .flags = secret | off_when_missing,
     .value = TSLN_STATE(vignette.position.in_progress)},
    {.kind = Kind::amount,
     .name = "vignetteRatio",
     .labels = same("Aspect Ratio"),
     .hint = "Apply Vignette Aspect Ratio",
     .value = TSLN_STATE(vignette.ratio)},
    {.kind = Kind::position,
     .name = VignetteContext::kPosition,
     .labels = {"Center", nullptr, nullptr},
     .hint = "Position of Vignette Center",
     .value = TSLN_STATE(vignette.position.coord)},
    {.kind = Kind::toggle,
     .name = "vignetteEnabled",
     .labels = same("Enabled"),
     .flags = fixed | off_when_missing,
     .value = TSLN_STATE(vignette.enabled),
     .enabled_by = plugin::Group::vignette},
};

}  // namespace

std::span<const Parameter> VignetteContext::parameters() {
    return kParameters;
}

// `effect` may be null, as fetch allows; the parameters are then all missing.
VignetteContext::VignetteContext(plugin::Group group, plugin::Group group2,
                                 std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    // Has to come before find, which only searches the pointers that fetch has stored.
    params.fetch(effect);
    // Null when the instance lacks the flag; update_state then keeps the off value the table row
    // gives.
    interaction = params.find<OFX::BooleanParam>(kPositionInteraction);
}

VignetteContext::~VignetteContext() = default;

void VignetteContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                               OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    // The slider defaults and ranges come from default_state(), so they follow the state's own
    // definitions.
    params.describe(descriptor, page, default_state(), group, group2);
}

State VignetteContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    // This also sets in_progress, but with the switch's plain value; the next step replaces it
    // with the one at the render time.
    params.update(state, args.time);
    // The drag flag may be keyed like any parameter: it is read at the render time.
    if (interaction) state.vignette.position.in_progress = interaction->getValueAtTime(args.time);
    // Cleared on each update, so a mask view set in the incoming state does not pass this page.
    state.vignette.mask_view.mode = false;
    return state;
}

}  // namespace tamsolen::ofx
