#include "processing/state_processor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace tamsolen {

namespace {

float normalized(const State::Limits& limits) {
    return limits.get_normalized_value();
}

int bounded_period(std::int32_t period) {
    return std::clamp(period, State::CurveTiming::min_period, State::CurveTiming::max_period);
}

int bounded_length(std::int32_t length) {
    return std::clamp(length, State::CurveTiming::min_length, State::CurveTiming::max_length);
}

std::unique_ptr<RandomTimeCurve> clone_of(const std::unique_ptr<RandomTimeCurve>& curve) {
    return curve ? curve->clone() : nullptr;
}

}  // namespace

StateProcessor::StateProcessor(SeedSource seed_source)
    : seed_source_(seed_source ? std::move(seed_source) : system_seed_source()) {}

StateProcessor::~StateProcessor() = default;

StateProcessor::Curves StateProcessor::Curves::clone() const {
    return {clone_of(exposure_curve),    clone_of(contrast_curve), clone_of(yellow_curve),
            clone_of(magenta_curve),     clone_of(cyan_curve),     clone_of(translate_x_curve),
            clone_of(translate_y_curve), clone_of(rotate_curve)};
}

void StateProcessor::process(State& state) {
    const State::FilmBreath& breath = state.film_breath;
    const State::GateWeave& weave = state.gate_weave;
    const float exposure_amplitude = normalized(breath.exposure.impact);
    const float contrast_amplitude = normalized(breath.contrast.impact);
    const float color_amplitude = normalized(breath.color.impact);
    const float translate_x_amplitude = normalized(weave.translate_curve_x.impact);
    const float translate_y_amplitude = normalized(weave.translate_curve_y.impact);
    const float rotate_amplitude = normalized(weave.rotate.impact);

    // The curves are advanced as copies and the values gathered apart, both taken over at the end, so that a
    // random source that fails part-way leaves no curve advanced and no value half animated.
    // The timing comes from the host's parameters or a preset as it was sent; the curves get it
    // within the state's limits, which also bound the keys they hold.
    const int breath_period = bounded_period(breath.period);
    const int breath_length = bounded_length(breath.length);
    const int weave_period = bounded_period(weave.period);
    const int weave_length = bounded_length(weave.length);

    Curves curves = curves_.clone();
    update(curves.exposure_curve, exposure_amplitude, breath_period, breath_length);
    update(curves.contrast_curve, contrast_amplitude, breath_period, breath_length);
    update(curves.yellow_curve, color_amplitude, breath_period, breath_length);
    update(curves.magenta_curve, color_amplitude, breath_period, breath_length);
    update(curves.cyan_curve, color_amplitude, breath_period, breath_length);
    update(curves.translate_x_curve, translate_x_amplitude, weave_period, weave_length);
    update(curves.translate_y_curve, translate_y_amplitude, weave_period, weave_length);
    update(curves.rotate_curve, rotate_amplitude, weave_period, weave_length);

    const Animated animated = animate(curves, state);

    // Nothing below can fail.
    curves_ = std::move(curves);
    state.print.exposure = animated.print_exposure;
    state.print.tonal_contrast.value = animated.tonal_contrast;
    state.print.color_head = animated.color_head;
    state.gate_weave.translate_x = animated.translate_x;
    state.gate_weave.translate_y = animated.translate_y;
    state.gate_weave.angle = animated.angle;
    state.gate_weave.scale = animated.scale;
}

void StateProcessor::update(std::unique_ptr<RandomTimeCurve>& curve, float a, int period, int length) const {
    if (curve) {
        curve->set(-a, a, period, length);
    } else {
        curve = std::make_unique<RandomTimeCurve>(-a, a, 0.0f, period, length,
                                                  RandomTimeCurve::DistributionType::uniform, seed_source_);
    }
}

StateProcessor::Animated StateProcessor::animate(Curves& curves, const State& state) const {
    const State::FilmBreath& breath = state.film_breath;
    const State::GateWeave& weave = state.gate_weave;
    const float breath_strength = breath.enabled ? normalized(breath.impact) : 0.0f;
    const float weave_strength =
        weave.enabled ? normalized(weave.impact) * normalized(state.output.opacity) : 0.0f;

    // Film breath adds to what the print correction sets, or stands alone when the correction is
    // off; with both off the print values go back to their defaults.
    Animated out{state.print.exposure,
                 state.print.tonal_contrast.value,
                 state.print.color_head,
                 weave.translate_x,
                 weave.translate_y,
                 weave.angle,
                 weave.scale};
    if (state.print.enabled) {
        out.print_exposure += curves.exposure_curve->get_next_value() * breath_strength;
        out.tonal_contrast += curves.contrast_curve->get_next_value() * breath_strength;
    } else if (breath.enabled) {
        out.print_exposure = curves.exposure_curve->get_next_value() * breath_strength;
        out.tonal_contrast = curves.contrast_curve->get_next_value() * breath_strength;
    } else {
        out.print_exposure = defaults_.print.exposure;
        out.tonal_contrast = defaults_.print.tonal_contrast.value;
    }

    State::ColorHead& head = out.color_head;
    if (head.enabled) {
        head.yellow.value += curves.yellow_curve->get_next_value() * breath_strength;
        head.magenta.value += curves.magenta_curve->get_next_value() * breath_strength;
        head.cyan.value += curves.cyan_curve->get_next_value() * breath_strength;
    } else if (breath.enabled) {
        head.yellow.value = curves.yellow_curve->get_next_value() * breath_strength;
        head.magenta.value = curves.magenta_curve->get_next_value() * breath_strength;
        head.cyan.value = curves.cyan_curve->get_next_value() * breath_strength;
    } else {
        head = defaults_.print.color_head;
    }

    // The weave curves run on while gate weave is off, so that switching it on picks the motion up
    // where it is rather than at a cycle start.
    out.translate_x = curves.translate_x_curve->get_next_value() * weave_strength;
    out.translate_y = curves.translate_y_curve->get_next_value() * weave_strength;
    out.angle = curves.rotate_curve->get_next_value() * weave_strength;

    // Zooming in by the largest reach of the motion keeps the moved frame covering the picture.
    const float rotate_reach = std::abs(std::tan(std::abs(curves.rotate_curve->get_max())));
    const float translate_reach = std::sqrt(std::max(std::abs(curves.translate_x_curve->get_max()),
                                                     std::abs(curves.translate_y_curve->get_max())));
    const float reach = std::max(rotate_reach, translate_reach);
    out.scale = weave.auto_zoom && weave.enabled ? 1.0f / (weave_strength * reach + 1.0f) : 1.0f;

    if (!weave.enabled) {
        out.translate_x = 0;
        out.translate_y = 0;
        out.angle = 0;
    }
    return out;
}

}  // namespace tamsolen
