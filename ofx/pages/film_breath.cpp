/*
 * Passes the film breath settings from the host to the state through one constant table. The same
 * table is declared in describe, fetched in the constructor and read in update_state, so a new
 * plain setting needs only an entry there and a state field. Nothing is computed from the values
 * here, and no parameter handles are kept.
 */
#include "ofx/pages/film_breath.h"

#include <utility>

namespace tamsolen::ofx {

namespace {

using namespace pages;

constexpr const char* kGroup = "filmBreath";

// The period is a whole number of frames and takes its limits from State::CurveTiming, so the
// slider follows any change to those constants. The switch alone carries off_when_missing; the
// other entries leave their state fields untouched when their parameter is absent.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group, .name = kGroup, .labels = same("Film Breath"), .hint = "Film Breath"},
    {.kind = Kind::int_slider,
     .name = "filmBreathPeriod",
     .labels = same("Period"),
     .hint = "Breath Duration In Frames",
     .value = TSLN_STATE(film_breath.period),
     .range = {State::CurveTiming::min_period, State::CurveTiming::max_period}},
    {.kind = Kind::amount,
     .name = "filmBreathExposure",
     .labels = same("Exposure"),
     .hint = "Exposure Breath",
     .value = TSLN_STATE(film_breath.exposure.impact)},
    {.kind = Kind::amount,
     .name = "filmBreathContrast",
     .labels = same("Tonal Contrast"),
     .hint = "Tonal Contrast Breath",
     .value = TSLN_STATE(film_breath.contrast.impact)},
    {.kind = Kind::amount,
     .name = "filmBreathColor",
     .labels = same("Color"),
     .hint = "Color Breath",
     .value = TSLN_STATE(film_breath.color.impact)},
    {.kind = Kind::amount,
     .name = "filmBreathImpact",
     .labels = same("Impact"),
     .hint = "Total Impact Breath",
     .value = TSLN_STATE(film_breath.impact)},
    {.kind = Kind::toggle,
     .name = "filmBreathEnabled",
     .labels = same("Enabled"),
     .flags = fixed | off_when_missing,
     .value = TSLN_STATE(film_breath.enabled),
     .enabled_by = plugin::Group::film_breath},
};

}  // namespace

// The span points at the constant table, which lives as long as the program, so callers may keep
// it.
std::span<const Parameter> FilmBreathContext::parameters() {
    return kParameters;
}

FilmBreathContext::FilmBreathContext(plugin::Group group, plugin::Group group2,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    // Binds the table to this instance's live parameters; the reads in update_state depend on it.
    params.fetch(effect);
}

FilmBreathContext::~FilmBreathContext() = default;

void FilmBreathContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                 OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

// The base class updates the state first and this page's fields are written over its result.
// Reading at args.time lets animated sliders give each frame its own value.
State FilmBreathContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    params.update(state, args.time);
    return state;
}

}  // namespace tamsolen::ofx
