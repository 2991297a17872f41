/*
 * Checks the step that animates film breath and gate weave in a state just before it is rendered.
 * Eight random curves live in the processor and move on by one sample per call; their samples are
 * weighted and written into the print, colour-head and gate-weave fields. The state is rebuilt
 * from the user's values before each call, so offsets do not pile up, while the curves carry on
 * from call to call. A counting random source hands out consecutive seeds in the order the curves
 * are sampled, which lets a test name the seed of each curve and compute the expected value
 * independently. Tests cover the on and off combinations, automatic zoom, restarts, failures of
 * the source and extreme timing values.
 */
#include "processing/state_processor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "curve_reference.h"
#include "state/state.h"
#include "state/state_json.h"

namespace tamsolen {
namespace {

using test::CountingSeeds;

// The eight curves, in the order the animator samples them.
enum Curve { exposure, contrast, yellow, magenta, cyan, translate_x, translate_y, rotate, curve_count };

// Half the width of a curve's range: its keys are drawn from -a to a. The three colour curves
// share one setting but have separate seeds, so they still move differently.
float amplitude(const State& state, Curve curve) {
    switch (curve) {
        case exposure:
            return state.film_breath.exposure.impact.get_normalized_value();
        case contrast:
            return state.film_breath.contrast.impact.get_normalized_value();
        case yellow:
        case magenta:
        case cyan:
            return state.film_breath.color.impact.get_normalized_value();
        case translate_x:
            return state.gate_weave.translate_curve_x.impact.get_normalized_value();
        case translate_y:
            return state.gate_weave.translate_curve_y.impact.get_normalized_value();
        default:
            return state.gate_weave.rotate.impact.get_normalized_value();
    }
}

// Sample `index` of a curve's first cycle, started from `seed` with the settings of `state`.
float reference(const State& state, Curve curve, std::uint32_t seed, int index) {
    // Relies on the enum order, in which the five breath curves come before the three weave
    // curves.
    const bool breath = curve < translate_x;
    const int period = breath ? state.film_breath.period : state.gate_weave.period;
    const int length = breath ? state.film_breath.length : state.gate_weave.length;
    const float a = amplitude(state, curve);
    // Holds within the first cycle alone: the reference goes on with the next consecutive seed,
    // whereas in the processor the other curves take seeds in between.
    return test::reference_samples(-a, a, 0, period, length, seed, index + 1)[index];
}

// The seeds consecutive draws from 1 hand out on the first call: the print curves are sampled when
// the print correction or film breath is on, the colour-head curves when the colour head or film
// breath is on, the weave curves always. 0 marks a curve that is not sampled.
std::array<std::uint32_t, curve_count> first_seeds(bool print_sampled, bool head_sampled) {
    std::array<std::uint32_t, curve_count> seeds{};
    std::uint32_t next = 1;
    for (int curve = 0; curve < curve_count; ++curve) {
        // With print sampled and the head not, the result is 1, 2, 0, 0, 0, 3, 4, 5; with both
        // sampled it is 1 to 8. A skipped curve takes no number, so the later ones move up.
        const bool sampled = curve < yellow ? print_sampled : curve < translate_x ? head_sampled : true;
        seeds[curve] = sampled ? next++ : 0;
    }
    return seeds;
}

void expect_same_color_head(const State::ColorHead& actual, const State::ColorHead& expected) {
    EXPECT_EQ(actual.present, expected.present);
    EXPECT_EQ(actual.enabled, expected.enabled);
    EXPECT_EQ(actual.yellow.value, expected.yellow.value);
    EXPECT_EQ(actual.magenta.value, expected.magenta.value);
    EXPECT_EQ(actual.cyan.value, expected.cyan.value);
    EXPECT_EQ(actual.preserve_exposure.value, expected.preserve_exposure.value);
    EXPECT_EQ(actual.blending.mode, expected.blending.mode);
    EXPECT_EQ(actual.blending.opacity.value, expected.blending.opacity.value);
    EXPECT_EQ(actual.preserve_density, expected.preserve_density);
    EXPECT_EQ(actual.colors_gang, expected.colors_gang);
}

// Covers the fields the processor writes. The comparison is exact because it is used after a
// failed call, which must leave the state untouched and not merely close.
void expect_same_animated_fields(const State& actual, const State& expected) {
    EXPECT_EQ(actual.print.exposure, expected.print.exposure);
    EXPECT_EQ(actual.print.tonal_contrast.value, expected.print.tonal_contrast.value);
    expect_same_color_head(actual.print.color_head, expected.print.color_head);
    EXPECT_EQ(actual.gate_weave.translate_x, expected.gate_weave.translate_x);
    EXPECT_EQ(actual.gate_weave.translate_y, expected.gate_weave.translate_y);
    EXPECT_EQ(actual.gate_weave.angle, expected.gate_weave.angle);
    EXPECT_EQ(actual.gate_weave.scale, expected.gate_weave.scale);
}

// What the pages leave in the state before a render: user values that differ from the defaults.
State user_state(bool breath, bool print, bool head) {
    State state;
    state.film_breath.present = true;
    state.film_breath.enabled = breath;
    // The overall strength, 50 percent, weights every breath sample by 0.5. It is separate from
    // the amplitudes of the single curves, which set the range of their keys.
    state.film_breath.impact.value = 50;
    state.print.enabled = print;
    state.print.exposure = 0.3f;
    state.print.tonal_contrast.value = 10;
    State::ColorHead& color_head = state.print.color_head;
    // Set so that a processor which touched this flag while animating the colour values would be
    // caught.
    color_head.present = false;
    color_head.enabled = head;
    color_head.yellow.value = 5;
    color_head.magenta.value = -7;
    color_head.cyan.value = 12;
    color_head.preserve_density = true;
    color_head.colors_gang = true;
    return state;
}

// Runs `calls` renders, the pages rebuilding the state from `user` before each; returns the last.
State render(StateProcessor& processor, const State& user, int calls) {
    State state = user;
    for (int call = 0; call < calls; ++call) {
        // Starting again from the user's values each time stops one call's offset from being added
        // to the next. The curves' positions live in the processor, so they do advance.
        state = user;
        processor.process(state);
    }
    return state;
}

struct BreathCase {
    bool breath;
    bool print;
    bool head;
};

class FilmBreathTable : public testing::TestWithParam<BreathCase> {};

// Print and colour head follow the same rule, each with its own switch: when on, the result is the
// user's value plus the breath; when off with breath on, it is the breath alone; when both are
// off, it is the default.
TEST_P(FilmBreathTable, PrintAndColourHeadValues) {
    const auto [breath, print, head] = GetParam();
    const State user = user_state(breath, print, head);
    const State defaults;
    // With breath off and print on, the print curves are still sampled and take seeds, but their
    // samples are weighted by 0 and the user's values come out unchanged.
    const float strength = breath ? 0.5f : 0.0f;
    const auto seeds_of = first_seeds(print || breath, head || breath);
    // Index 1 is the second sample, the first one that can differ from the anchor. The seed
    // depends on which curves were sampled, so it is looked up for each case.
    const auto sample = [&](Curve curve) { return reference(user, curve, seeds_of[curve], 1) * strength; };
    CountingSeeds seeds;
    StateProcessor processor(seeds.source());

    // The first sample of every curve is 0: the user's values, or the breath alone, which is 0.
    const State first = render(processor, user, 1);
    const State second = render(processor, user, 1);

    if (print) {
        EXPECT_EQ(first.print.exposure, 0.3f);
        EXPECT_FLOAT_EQ(second.print.exposure, 0.3f + sample(exposure));
        EXPECT_FLOAT_EQ(second.print.tonal_contrast.value, 10 + sample(contrast));
    } else if (breath) {
        // The user's 0.3 must not leak through: with print switched off, the breath is applied to
        // 0.
        EXPECT_EQ(first.print.exposure, 0.0f);
        EXPECT_FLOAT_EQ(second.print.exposure, sample(exposure));
        EXPECT_FLOAT_EQ(second.print.tonal_contrast.value, sample(contrast));
    } else {
        EXPECT_EQ(second.print.exposure, defaults.print.exposure);
        EXPECT_EQ(second.print.tonal_contrast.value, defaults.print.tonal_contrast.value);
    }

    const State::ColorHead& color_head = second.print.color_head;
    if (head) {
        EXPECT_EQ(first.print.color_head.yellow.value, 5.0f);
        EXPECT_FLOAT_EQ(color_head.yellow.value, 5 + sample(yellow));
        EXPECT_FLOAT_EQ(color_head.magenta.value, -7 + sample(magenta));
        EXPECT_FLOAT_EQ(color_head.cyan.value, 12 + sample(cyan));
    } else if (breath) {
        EXPECT_FLOAT_EQ(color_head.yellow.value, sample(yellow));
        EXPECT_FLOAT_EQ(color_head.magenta.value, sample(magenta));
        EXPECT_FLOAT_EQ(color_head.cyan.value, sample(cyan));
    } else {
        // With both switches off the whole record goes back to its defaults, including the flags
        // the user had changed, and not just the three colour values.
        expect_same_color_head(color_head, defaults.print.color_head);
    }
    if (head || breath) {
        // The rest of the record is the user's.
        EXPECT_FALSE(color_head.present);
        EXPECT_TRUE(color_head.preserve_density);
    }

    // Only the sampled curves drew seeds; the reset paths leave their curves alone.
    const int sampled = 3 + ((print || breath) ? 2 : 0) + ((head || breath) ? 3 : 0);
    // Both calls fall into the first cycle, so each sampled curve takes one seed: 8 with
    // everything on, 3 for the weave curves alone. One more would mean that a curve had restarted
    // between the calls.
    EXPECT_EQ(seeds.taken, sampled);
}

// All eight combinations of the three switches.
INSTANTIATE_TEST_SUITE_P(StateProcessor, FilmBreathTable,
                         testing::Values(BreathCase{true, true, true}, BreathCase{true, true, false},
                                         BreathCase{true, false, true}, BreathCase{true, false, false},
                                         BreathCase{false, true, true}, BreathCase{false, true, false},
                                         BreathCase{false, false, true}, BreathCase{false, false, false}),
                         [](const testing::TestParamInfo<BreathCase>& info) {
                             // Builds names such as BreathNoPrintHead. GoogleTest needs them to be
                             // unique and made of letters, digits or underscores.
                             return std::string(info.param.breath ? "Breath" : "NoBreath") +
                                    (info.param.print ? "Print" : "NoPrint") +
                                    (info.param.head ? "Head" : "NoHead");
                         });

struct WeaveCase {
    const char* name;
    bool enabled;
    bool auto_zoom;
    float opacity;
    float impact;
    float scale;
};

class GateWeaveZoom : public testing::TestWithParam<WeaveCase> {};

// Motion and zoom share one weight, opacity times impact, and switching the weave off makes it 0.
// Automatic zoom affects the scale alone: without it the picture moves just as much at scale 1.
TEST_P(GateWeaveZoom, ScaleAndMotion) {
    const WeaveCase weave = GetParam();
    State user;
    user.gate_weave.present = true;
    user.gate_weave.enabled = weave.enabled;
    user.gate_weave.auto_zoom = weave.auto_zoom;
    user.output.opacity.value = weave.opacity;
    user.gate_weave.impact.value = weave.impact;
    // Both settings are percentages, so opacity 50 and impact 100 give 0.5.
    const float strength = weave.enabled ? weave.opacity / 100 * weave.impact / 100 : 0.0f;
    // Print on by default, colour head off: the two print curves come first.
    const auto seeds_of = first_seeds(true, false);
    CountingSeeds seeds;
    StateProcessor processor(seeds.source());

    // The first call yields the anchor, 0, for every curve. Only the second gives motion that can
    // be compared.
    render(processor, user, 1);
    const State state = render(processor, user, 1);

    EXPECT_NEAR(state.gate_weave.scale, weave.scale, 1e-6);
    EXPECT_FLOAT_EQ(state.gate_weave.translate_x,
                    reference(user, translate_x, seeds_of[translate_x], 1) * strength);
    EXPECT_FLOAT_EQ(state.gate_weave.translate_y,
                    reference(user, translate_y, seeds_of[translate_y], 1) * strength);
    EXPECT_FLOAT_EQ(state.gate_weave.angle, reference(user, rotate, seeds_of[rotate], 1) * strength);
    // Guards against a comparison of zero with zero, which would pass even if the curve never
    // moved.
    if (strength != 0) {
        EXPECT_NE(state.gate_weave.translate_x, 0.0f);
    }
}

// The default reach: max(tan(0.0005), sqrt(0.00025)).
const float default_reach = std::max(std::tan(0.0005f), std::sqrt(0.00025f));

// The square root is the larger term, about 0.0158114, so full strength gives 1 / 1.0158114, or
// 0.9844347. Half opacity halves the reach before the division and gives about 0.99216. Where the
// weight is 0, or automatic zoom is off, the scale stays 1.
INSTANTIATE_TEST_SUITE_P(
    StateProcessor, GateWeaveZoom,
    testing::Values(WeaveCase{"AutoZoom", true, true, 100, 100, 0.9844347f},
                    WeaveCase{"NoAutoZoom", true, false, 100, 100, 1},
                    WeaveCase{"HalfOpacity", true, true, 50, 100, 1 / (0.5f * default_reach + 1)},
                    WeaveCase{"NoOpacity", true, true, 0, 100, 1},
                    WeaveCase{"NoImpact", true, true, 100, 0, 1}, WeaveCase{"Off", false, true, 100, 100, 1}),
    [](const testing::TestParamInfo<WeaveCase>& info) { return info.param.name; });

// Four calls with the weave off write zeros, yet each still advances the curves. When the weave is
// switched on, the fifth call therefore gives sample 4 and not the anchor. The expected values
// need no weight because the default opacity and impact amount to 1.
TEST(StateProcessor, WeaveCurvesRunOnWhileGateWeaveIsOff) {
    State user;
    const auto seeds_of = first_seeds(true, false);
    CountingSeeds seeds;
    StateProcessor processor(seeds.source());

    for (int call = 0; call < 4; ++call) {
        const State state = render(processor, user, 1);
        EXPECT_EQ(state.gate_weave.translate_x, 0.0f);
        EXPECT_EQ(state.gate_weave.translate_y, 0.0f);
        EXPECT_EQ(state.gate_weave.angle, 0.0f);
        EXPECT_EQ(state.gate_weave.scale, 1.0f);
    }
    user.gate_weave.enabled = true;
    const State state = render(processor, user, 1);

    EXPECT_FLOAT_EQ(state.gate_weave.translate_x, reference(user, translate_x, seeds_of[translate_x], 4));
    EXPECT_FLOAT_EQ(state.gate_weave.angle, reference(user, rotate, seeds_of[rotate], 4));
}

// One edit of the user's state and, in enum order, the curves that must start over because of it.
struct SettingChange {
    const char* name;
    std::function<void(State&)> change;
    std::array<bool, curve_count> restarted;
};

class CurveRestarts : public testing::TestWithParam<SettingChange> {};

// After three calls every curve stands at sample 3. One setting is then changed: an affected curve
// must return to the anchor, and the others must give sample 3 of the cycle they were in.
TEST_P(CurveRestarts, OnlyTheAffectedCurvesStartOver) {
    const SettingChange& setting = GetParam();
    State user = user_state(true, true, true);
    // Full strength makes the breath offsets as large as they can be against the rounding of the
    // sums.
    user.film_breath.impact.value = 100;
    user.gate_weave.enabled = true;
    const auto seeds_of = first_seeds(true, true);
    CountingSeeds seeds;
    StateProcessor processor(seeds.source());
    render(processor, user, 3);
    // A curve that does not restart goes on with the keys drawn under the old settings, so its
    // reference needs the state from before the change.
    const State before = user;

    setting.change(user);
    const State state = render(processor, user, 1);

    // Print and colour head are both on, so the output is the user's value plus the offset, and
    // subtracting gives the offset back. The weave fields hold nothing but the animation.
    const std::array<float, curve_count> offsets = {
        state.print.exposure - user.print.exposure,
        state.print.tonal_contrast.value - user.print.tonal_contrast.value,
        state.print.color_head.yellow.value - user.print.color_head.yellow.value,
        state.print.color_head.magenta.value - user.print.color_head.magenta.value,
        state.print.color_head.cyan.value - user.print.color_head.cyan.value,
        state.gate_weave.translate_x,
        state.gate_weave.translate_y,
        state.gate_weave.angle};
    // Taken from the changed state: weights apply at once, even to a curve that keeps running on
    // its old keys.
    const float breath_strength = user.film_breath.impact.get_normalized_value();
    const float weave_strength =
        user.gate_weave.impact.get_normalized_value() * user.output.opacity.get_normalized_value();
    for (int curve = 0; curve < curve_count; ++curve) {
        if (setting.restarted[curve]) {
            // Exact, because a restarted curve gives 0 and adding 0 leaves the user's value as it
            // was.
            EXPECT_EQ(offsets[curve], 0.0f) << "curve " << curve;
        } else {
            const float strength = curve < translate_x ? breath_strength : weave_strength;
            const float expected = reference(before, Curve(curve), seeds_of[curve], 3) * strength;
            // The offsets are differences of sums, so they carry the rounding of the user's values.
            EXPECT_NEAR(offsets[curve], expected, 4e-6f) << "curve " << curve;
        }
    }
}

// Period and length are shared within a group, so a change to either restarts the whole group and
// leaves the other one running.
constexpr std::array<bool, curve_count> breath_curves = {true, true, true, true, true, false, false, false};
constexpr std::array<bool, curve_count> weave_curves = {false, false, false, false, false, true, true, true};

INSTANTIATE_TEST_SUITE_P(
    StateProcessor, CurveRestarts,
    testing::Values(SettingChange{"Nothing", [](State&) {}, {}},
                    SettingChange{"UserValues",
                                  [](State& s) {
                                      s.print.exposure = 1;
                                      // This is the overall strength and just scales samples that
                                      // are already drawn. The impacts inside exposure, colour and
                                      // rotation set the range of the keys, which is why those
                                      // restart their curves.
                                      s.film_breath.impact.value = 30;
                                      s.output.opacity.value = 40;
                                  },
                                  {}},
                    SettingChange{"ExposureAmplitude",
                                  [](State& s) { s.film_breath.exposure.impact.value = 20; },
                                  {true, false, false, false, false, false, false, false}},
                    SettingChange{"ColourAmplitude",
                                  [](State& s) { s.film_breath.color.impact.value = 20; },
                                  {false, false, true, true, true, false, false, false}},
                    SettingChange{"BreathPeriod", [](State& s) { s.film_breath.period = 5; }, breath_curves},
                    SettingChange{"BreathLength", [](State& s) { s.film_breath.length = 12; }, breath_curves},
                    SettingChange{"WeavePeriod", [](State& s) { s.gate_weave.period = 1; }, weave_curves},
                    SettingChange{"RotationAmplitude",
                                  [](State& s) { s.gate_weave.rotate.impact.value = 50; },
                                  {false, false, false, false, false, false, false, true}}),
    [](const testing::TestParamInfo<SettingChange>& info) { return info.param.name; });

// A call must take effect as a whole or not at all. The source fails midway, when the print curves
// already have their next samples, and neither the state nor any curve position may show it.
TEST(StateProcessor, FailingRandomSourceLeavesStateAndCurvesAsTheyWere) {
    State user = user_state(true, true, true);
    user.gate_weave.enabled = true;
    const auto seeds_of = first_seeds(true, true);
    CountingSeeds seeds;
    StateProcessor processor(seeds.source());
    render(processor, user, 2);

    // The colour curves restart and need seeds, after the print curves have been sampled.
    user.film_breath.color.impact.value = 30;
    // The first two calls used seeds 1 to 8, one per curve. The changed colour amplitude makes
    // three curves ask for new ones, and the first request throws.
    seeds.fail = true;
    State state = user;
    EXPECT_THROW(processor.process(state), std::runtime_error);
    // The print offset was computed before the failure, so a processor that wrote fields as it
    // went along would be caught here.
    expect_same_animated_fields(state, user);

    seeds.fail = false;
    state = render(processor, user, 1);
    // The failed call advanced nothing: the print curve gives its third sample now.
    EXPECT_FLOAT_EQ(state.print.exposure, 0.3f + reference(user, exposure, seeds_of[exposure], 2) * 0.5f);
    // The colour curves did restart on this call, so yellow is at the anchor and shows the user's
    // value alone.
    EXPECT_EQ(state.print.color_head.yellow.value, 5.0f);
    // The failed call took seed 9; the colour curves start from 10.
    state = render(processor, user, 1);
    // Yellow, magenta and cyan take 10, 11 and 12. This is the second call since the restart,
    // hence magenta's sample 1 from seed 11.
    EXPECT_FLOAT_EQ(state.print.color_head.magenta.value, -7 + reference(user, magenta, 11, 1) * 0.5f);
}

// Nothing has been built yet when the source fails. A processor that kept the curves finished
// before the failure would later run them from other seeds than the ones expected here.
TEST(StateProcessor, FailureOnTheFirstCallKeepsNoHalfMadeCurves) {
    const State user = user_state(true, true, true);
    CountingSeeds seeds;
    seeds.fail = true;
    StateProcessor processor(seeds.source());
    State state = user;

    EXPECT_THROW(processor.process(state), std::runtime_error);
    expect_same_animated_fields(state, user);

    seeds.fail = false;
    state = render(processor, user, 2);
    // Seed 1 was taken by the failed call; every curve is made afresh from 2 on.
    EXPECT_FLOAT_EQ(state.print.exposure, 0.3f + reference(user, exposure, 2, 1) * 0.5f);
    // Counting from 2 for exposure, the order is contrast 3, yellow 4, magenta 5 and cyan 6. Two
    // calls were made, so the sample index is 1.
    EXPECT_FLOAT_EQ(state.print.color_head.cyan.value, 12 + reference(user, cyan, 6, 1) * 0.5f);
}

TEST(StateProcessor, PeriodAndLengthBelowOneAreTakenAsOne) {
    State user = user_state(true, false, false);
    user.film_breath.period = 0;
    user.film_breath.length = -4;
    user.gate_weave.enabled = true;
    user.gate_weave.period = -1;
    user.gate_weave.length = 0;
    // The system source will do here, because the expected values do not depend on a seed.
    StateProcessor processor;

    // With a one-sample cycle that begins and ends at the anchor, every sample is 0.
    for (int call = 0; call < 5; ++call) {
        const State state = render(processor, user, 1);
        EXPECT_EQ(state.print.exposure, 0.0f);
        EXPECT_EQ(state.print.color_head.yellow.value, 0.0f);
        EXPECT_EQ(state.gate_weave.translate_x, 0.0f);
    }
}

// Periods and lengths as a host or a preset may send them; the curves take them within the state's
// limits. Unbounded, the largest would ask for hundreds of gigabytes of keys.
struct TimingCase {
    const char* name;
    std::int32_t period, length;
    int bounded_period, bounded_length;
};

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

class AbsurdTiming : public testing::TestWithParam<TimingCase> {};

// Gives both groups the same extreme timing and compares one curve of each with a reference built
// from the bounded values. The other curves are covered by the seed count at the end.
TEST_P(AbsurdTiming, CurvesRunWithinTheStateLimits) {
    const TimingCase& c = GetParam();
    State user = user_state(true, false, false);
    user.film_breath.period = c.period;
    user.film_breath.length = c.length;
    user.gate_weave.enabled = true;
    user.gate_weave.period = c.period;
    user.gate_weave.length = c.length;
    CountingSeeds seeds;
    StateProcessor processor(seeds.source());

    // Print and colour head are off, but breath makes their curves run too, so all eight take
    // seeds: exposure gets 1 and the horizontal weave 6.
    const auto seeds_of = first_seeds(true, true);
    const int calls = 4;
    const float a_e = amplitude(user, exposure), a_x = amplitude(user, translate_x);
    // When the bounded cycle is a single sample, the processor's later cycles use other seeds than
    // this reference does. The values still agree, because such a cycle consists of the anchor
    // alone.
    const auto breath =
        test::reference_samples(-a_e, a_e, 0, c.bounded_period, c.bounded_length, seeds_of[exposure], calls);
    const auto weave = test::reference_samples(-a_x, a_x, 0, c.bounded_period, c.bounded_length,
                                               seeds_of[translate_x], calls);
    for (int call = 0; call < calls; ++call) {
        SCOPED_TRACE(call);
        const State state = render(processor, user, 1);
        // Print is off, so the breath stands alone, weighted by the 50 percent strength. The weave
        // runs at its default full weight.
        EXPECT_FLOAT_EQ(state.print.exposure, breath[call] * 0.5f);
        EXPECT_FLOAT_EQ(state.gate_weave.translate_x, weave[call]);
    }
    // Every curve starts a cycle at the first call and again after each bounded cycle.
    const int cycle = c.bounded_period * c.bounded_length;
    // Rounds the number of started cycles up. A 120 by 120 cycle has 14400 samples, so four calls
    // start one and take 8 seeds; a one-sample cycle starts four times and takes 32.
    EXPECT_EQ(seeds.taken, curve_count * ((calls + cycle - 1) / cycle));
}

// The limits are 1 and 120 for period and length alike. The cases at 120 and 121 pin the upper
// edge, and the mixed ones show that each value is bounded on its own.
INSTANTIATE_TEST_SUITE_P(StateProcessor, AbsurdTiming,
                         testing::Values(TimingCase{"LargestIntegers", kIntMax, kIntMax, 120, 120},
                                         TimingCase{"LargestPeriod", kIntMax, 24, 120, 24},
                                         TimingCase{"LargestLength", 3, kIntMax, 3, 120},
                                         TimingCase{"ABillionFrames", 1000000000, 1000000000, 120, 120},
                                         TimingCase{"JustPastTheLimits", 121, 121, 120, 120},
                                         TimingCase{"AtTheLimits", 120, 120, 120, 120},
                                         TimingCase{"SmallestIntegers", kIntMin, kIntMin, 1, 1}),
                         [](const testing::TestParamInfo<TimingCase>& info) {
                             return std::string(info.param.name);
                         });

// Reaches 120 samples in two ways, 120 * 1 for the breath and 1 * 120 for the weave, so one call
// count tests the upper limit of both settings. The weave is not switched on here, but its curves
// run and take seeds all the same.
TEST(StateProcessor, ABoundedCycleRenewsAfterItsBoundedLength) {
    State user = user_state(true, false, false);
    user.film_breath.period = kIntMax;
    user.film_breath.length = 1;
    user.gate_weave.period = 1;
    user.gate_weave.length = kIntMax;
    CountingSeeds seeds;
    StateProcessor processor(seeds.source());

    render(processor, user, 120);
    EXPECT_EQ(seeds.taken, curve_count);
    // Both cycles are 120 samples long: the next call starts every curve again.
    render(processor, user, 1);
    EXPECT_EQ(seeds.taken, 2 * curve_count);
}

// A preset edited by hand: its timing is read as it stands, and animated within the limits.
TEST(StateProcessor, APresetsAbsurdTimingIsAnimatedWithinTheLimits) {
    State written = user_state(true, true, false);
    // Period 7 gives the text search below a value to find; the lengths keep their default, which
    // the search expects to be 24.
    written.film_breath.period = 7;
    written.gate_weave.period = 7;
    std::ostringstream out;
    ASSERT_FALSE(state_json::write(out, written));
    std::string text = out.str();
    for (const std::string key : {"\"period\": 7", "\"length\": 24"}) {
        // Keeps the name, the colon and the space and swaps the number, so the period entry ends
        // in 2147483647.
        const std::string value = key.substr(0, key.find(':') + 2) + std::to_string(kIntMax);
        // The search resumes at the replaced spot. It cannot match there again, since 2147483647
        // starts with neither 7 nor 24, so the loop ends.
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
            text.replace(at, key.size(), value);
    }
    State user;
    std::istringstream in(text);
    ASSERT_FALSE(state_json::read(in, user));
    // Shows that the replacement took effect and that reading does not clamp. Without this the
    // test could pass on ordinary timing.
    ASSERT_EQ(user.film_breath.period, kIntMax);
    ASSERT_EQ(user.gate_weave.length, kIntMax);

    CountingSeeds seeds;
    StateProcessor processor(seeds.source());
    const float a_e = amplitude(user, exposure);
    // Exposure is sampled first and so has seed 1. Three calls end at sample 2, which is added to
    // the user's 0.3 at half strength.
    const auto breath = test::reference_samples(-a_e, a_e, 0, 120, 120, 1, 3);
    const State state = render(processor, user, 3);
    EXPECT_FLOAT_EQ(state.print.exposure, 0.3f + breath[2] * 0.5f);
}

// Seeds from the system cannot be predicted, so this checks what holds for any of them: the first
// call leaves the user's value exact, the second moves it, and the offset stays in range.
TEST(StateProcessor, SystemRandomSourceAnimates) {
    State user = user_state(true, true, true);
    user.gate_weave.enabled = true;
    StateProcessor processor;

    const State first = render(processor, user, 1);
    const State second = render(processor, user, 1);

    EXPECT_EQ(first.print.exposure, 0.3f);
    EXPECT_NE(second.print.exposure, 0.3f);
    // The default exposure amplitude, 0.02, times the strength of 0.5 allows a shift of at most
    // 0.01.
    EXPECT_LE(std::abs(second.print.exposure - 0.3f), 0.5f * 0.02f);
    EXPECT_LE(std::abs(second.gate_weave.translate_x), 0.00025f);
}

}  // namespace
}  // namespace tamsolen
