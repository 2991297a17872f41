/*
 * Carries one slider, the overall strength of the film look, into the state, and falls back to
 * full strength when the host has no such slider.
 */
#include "ofx/pages/output.h"

#include <utility>

namespace tamsolen::ofx {

namespace {

using namespace pages;

constexpr Parameter kParameters[] = {
    {.kind = Kind::group,
     .name = "outputGroup",
     .labels = same("Output"),
     .hint = "Output Group",
     .open_when = pages::never},
    {.kind = Kind::amount,
     .name = OutputContext::kImpact,
     .labels = same("Total Impact"),
     .hint = "Apply global film impact correction",
     .value = TSLN_STATE(output.opacity)},
};

}  // namespace

std::span<const Parameter> OutputContext::parameters() {
    return kParameters;
}

OutputContext::OutputContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                             OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    params.fetch(effect);
    // Serves only to tell whether the slider exists; its value travels through the table.
    impact = params.find<OFX::DoubleParam>(kImpact);
}

OutputContext::~OutputContext() = default;

void OutputContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                             OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

State OutputContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    params.update(state, args.time);
    // Comes after the table's update so that it has the last word. Without the slider the incoming
    // value is not kept: a state that arrives with 0.4 and a maximum of 1 leaves with 1.
    if (!impact) state.output.opacity.value = state.output.opacity.max;
    return state;
}

}  // namespace tamsolen::ofx
