#include "ofx/pages/gate_weave.h"

#include <utility>

#include "ofx/pages/page_support.h"

namespace tamsolen::ofx {

namespace {

using pages::define_amount;
using pages::read_at;

constexpr const char* kTitle = "Gate Weave";

// A switch holds one value at every time, and the picture follows it at once.
void define_switch(OFX::ImageEffectDescriptor& descriptor, const char* name, const char* label,
                   const char* long_label, OFX::PageParamDescriptor& page, OFX::GroupParamDescriptor& parent,
                   bool value) {
    OFX::BooleanParamDescriptor* param = descriptor.defineBooleanParam(name);
    param->setLabels(label, long_label, long_label);
    param->setDefault(value);
    param->setEvaluateOnChange(true);
    param->setAnimates(false);
    param->setParent(parent);
    page.addChild(*param);
}

}  // namespace

GateWeaveContext::GateWeaveContext(plugin::Group group, plugin::Group group2,
                                   std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect) {
    enabled = fetch_param<OFX::BooleanParam>(kEnabled);
    keep_size = fetch_param<OFX::BooleanParam>(kKeepSize);
    period = fetch_param<OFX::IntParam>(kPeriod);
    offset = fetch_param<OFX::DoubleParam>(kOffset);
    offset_x = fetch_param<OFX::DoubleParam>(kOffsetX);
    offset_y = fetch_param<OFX::DoubleParam>(kOffsetY);
    rotate = fetch_param<OFX::DoubleParam>(kRotate);
    impact = fetch_param<OFX::DoubleParam>(kImpact);
}

GateWeaveContext::~GateWeaveContext() = default;

void GateWeaveContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    const State::GateWeave& defaults = default_state().gate_weave;

    // The group holds the page's parameters but is not itself a child of the page.
    OFX::GroupParamDescriptor* parent = descriptor.defineGroupParam(kGroup);
    parent->setLabels(kTitle, kTitle, kTitle);
    parent->setHint(kTitle);

    define_int_slider(descriptor, kPeriod, "Period", "Gate Weave Duration In Frames", &page, parent,
                      defaults.period, kMinPeriod, kMaxPeriod, true);
    define_amount(descriptor, kOffset, "Translation", "Translation Gate Weave Impact", page, *parent,
                  defaults.translate_curve_x.impact)
        ->setIsSecret(true);
    define_amount(descriptor, kOffsetX, "Translation X", "Horizontal translation Gate Weave Impact", page,
                  *parent, defaults.translate_curve_x.impact);
    define_amount(descriptor, kOffsetY, "Translation Y", "Vertical translation Gate Weave Impact", page,
                  *parent, defaults.translate_curve_y.impact);
    define_amount(descriptor, kRotate, "Rotation", "Rotation Gate Weave Impact", page, *parent,
                  defaults.rotate.impact);
    define_amount(descriptor, kImpact, "Impact", "Total Impact Gate Weave", page, *parent, defaults.impact);
    define_switch(descriptor, kKeepSize, "Auto Zoom", "Zoom and Keep Source Size", page, *parent,
                  defaults.auto_zoom);
    define_switch(descriptor, kEnabled, "Enabled", "Enabled", page, *parent,
                  plugin::enabled_by_default(defaults.enabled, group2, plugin::Group::gate_weave));
}

State GateWeaveContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    State::GateWeave& weave = state.gate_weave;
    // The switches do not animate: their one value holds at every time.
    weave.enabled = enabled && enabled->getValue();
    weave.auto_zoom = keep_size && keep_size->getValue();
    if (period) weave.period = period->getValueAtTime(args.time);
    // The hidden amount sets both translations; the visible ones, where they exist, override it.
    read_at(offset, args.time, weave.translate_curve_x.impact);
    read_at(offset, args.time, weave.translate_curve_y.impact);
    read_at(offset_x, args.time, weave.translate_curve_x.impact);
    read_at(offset_y, args.time, weave.translate_curve_y.impact);
    read_at(rotate, args.time, weave.rotate.impact);
    read_at(impact, args.time, weave.impact);
    return state;
}

}  // namespace tamsolen::ofx
