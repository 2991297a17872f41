#include "ofx/pages/film_breath.h"

#include <utility>

#include "ofx/pages/page_support.h"

namespace tamsolen::ofx {

namespace {

using pages::define_amount;
using pages::read_at;

constexpr const char* kTitle = "Film Breath";

}  // namespace

FilmBreathContext::FilmBreathContext(plugin::Group group, plugin::Group group2,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect) {
    enabled = fetch_param<OFX::BooleanParam>(kEnabled);
    period = fetch_param<OFX::IntParam>(kPeriod);
    exposure = fetch_param<OFX::DoubleParam>(kExposure);
    contrast = fetch_param<OFX::DoubleParam>(kContrast);
    color = fetch_param<OFX::DoubleParam>(kColor);
    impact = fetch_param<OFX::DoubleParam>(kImpact);
}

FilmBreathContext::~FilmBreathContext() = default;

void FilmBreathContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                 OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    const State::FilmBreath& defaults = default_state().film_breath;

    // The group holds the page's parameters but is not itself a child of the page.
    OFX::GroupParamDescriptor* parent = descriptor.defineGroupParam(kGroup);
    parent->setLabels(kTitle, kTitle, kTitle);
    parent->setHint(kTitle);

    define_int_slider(descriptor, kPeriod, "Period", "Breath Duration In Frames", &page, parent,
                      defaults.period, kMinPeriod, kMaxPeriod, true);
    define_amount(descriptor, kExposure, "Exposure", "Exposure Breath", page, *parent,
                  defaults.exposure.impact);
    define_amount(descriptor, kContrast, "Tonal Contrast", "Tonal Contrast Breath", page, *parent,
                  defaults.contrast.impact);
    define_amount(descriptor, kColor, "Color", "Color Breath", page, *parent, defaults.color.impact);
    define_amount(descriptor, kImpact, "Impact", "Total Impact Breath", page, *parent, defaults.impact);

    OFX::BooleanParamDescriptor* on = descriptor.defineBooleanParam(kEnabled);
    on->setLabels("Enabled", "Enabled", "Enabled");
    on->setDefault(plugin::enabled_by_default(defaults.enabled, group2, plugin::Group::film_breath));
    on->setEvaluateOnChange(true);
    on->setAnimates(false);
    on->setParent(*parent);
    page.addChild(*on);
}

State FilmBreathContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    State::FilmBreath& breath = state.film_breath;
    // The switch does not animate: its one value holds at every time.
    breath.enabled = enabled && enabled->getValue();
    if (period) breath.period = period->getValueAtTime(args.time);
    read_at(exposure, args.time, breath.exposure.impact);
    read_at(contrast, args.time, breath.contrast.impact);
    read_at(color, args.time, breath.color.impact);
    read_at(impact, args.time, breath.impact);
    return state;
}

}  // namespace tamsolen::ofx
