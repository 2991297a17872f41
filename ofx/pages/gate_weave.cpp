/*
 * Keeps the gate weave parameters in one table that serves each stage: describe creates the host
 * parameters from it, the constructor fetches them for an instance, and update_state reads them
 * into the state. No parameter needs handling of its own here, so the class caches no pointers and
 * does not react to edits itself.
 */
#include "ofx/pages/gate_weave.h"

#include <utility>

namespace tamsolen::ofx {

namespace {

using namespace pages;

constexpr const char* kGroup = "gateWeave";

// The order of the translation rows matters: the hidden one writes both axes, and the X and Y rows
// must follow it to win. With 20 in the hidden row, 30 in X and no Y parameter, X ends at 30 and Y
// at 20.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group, .name = kGroup, .labels = same("Gate Weave"), .hint = "Gate Weave"},
    {.kind = Kind::int_slider,
     .name = "gateWeavePeriod",
     .labels = same("Period"),
     .hint = "Gate Weave Duration In Frames",
     .value = TSLN_STATE(gate_weave.period),
     .range = {State::CurveTiming::min_period, State::CurveTiming::max_period}},
    // Both translations at once; hidden, and overridden by the two below where they exist.
    {.kind = Kind::amount,
     .name = "gateWeaveOffset",
     .labels = same("Translation"),
     .hint = "Translation Gate Weave Impact",
     .flags = secret,
     .value = TSLN_STATE(gate_weave.translate_curve_x.impact),
     .also = TSLN_STATE(gate_weave.translate_curve_y.impact)},
    {.kind = Kind::amount,
     .name = "gateWeaveOffset_x",
     .labels = same("Translation X"),
     .hint = "Horizontal translation Gate Weave Impact",
     .value = TSLN_STATE(gate_weave.translate_curve_x.impact)},
    {.kind = Kind::amount,
     .name = "gateWeaveOffset_y",
     .labels = same("Translation Y"),
     .hint = "Vertical translation Gate Weave Impact",
     .value = TSLN_STATE(gate_weave.translate_curve_y.impact)},
    {.kind = Kind::amount,
     .name = "gateWeaveRotate",
     .labels = same("Rotation"),
     .hint = "Rotation Gate Weave Impact",
     .value = TSLN_STATE(gate_weave.rotate.impact)},
    {.kind = Kind::amount,
     .name = "gateWeaveImpact",
     .labels = same("Impact"),
     .hint = "Total Impact Gate Weave",
     .value = TSLN_STATE(gate_weave.impact)},
    {.kind = Kind::toggle,
     .name = "gateWeaveKeepSize",
     .labels = {"Auto Zoom", "Zoom and Keep Source Size", "Zoom and Keep Source Size"},
     .flags = fixed | off_when_missing,
     .value = TSLN_STATE(gate_weave.auto_zoom)},
    {.kind = Kind::toggle,
     .name = "gateWeaveEnabled",
     .labels = same("Enabled"),
     .flags = fixed | off_when_missing,
     .value = TSLN_STATE(gate_weave.enabled),
     .enabled_by = plugin::Group::gate_weave},
};

}  // namespace

std::span<const Parameter> GateWeaveContext::parameters() {
    return kParameters;
}

GateWeaveContext::GateWeaveContext(plugin::Group group, plugin::Group group2,
                                   std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    // Has to happen before the first update_state, which reads the parameters obtained here.
    params.fetch(effect);
}

GateWeaveContext::~GateWeaveContext() = default;

void GateWeaveContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    // Uses the same group pair the base class was built with, and takes the host's defaults from
    // default_state().
    params.describe(descriptor, page, default_state(), group, group2);
}

State GateWeaveContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    // Runs after the base class, so the page's values have the last word. Reading at args.time
    // makes animated amounts follow the frame being rendered.
    params.update(state, args.time);
    return state;
}

}  // namespace tamsolen::ofx
