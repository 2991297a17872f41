/*
 * Checks a curve that yields one random value per call, against reference samples computed from
 * known seeds. A cycle lasts period times length samples: it starts at the anchor, a new key comes
 * every period samples, and values in between are interpolated. Each cycle takes one seed from the
 * random source, and the counting source hands out consecutive numbers, so a test can tell both
 * which cycle a sample belongs to and how often the curve started over. The tests cover plain
 * running, changed settings, out-of-range settings, a failing source and cloning.
 */
#include "processing/random_time_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "curve_reference.h"

namespace tamsolen {
namespace {

using test::CountingSeeds;
using test::reference_samples;

constexpr auto uniform = RandomTimeCurve::DistributionType::uniform;

// Advances the curve by count samples, so a second call continues where the first one stopped.
std::vector<float> take(const RandomTimeCurve& curve, int count) {
    std::vector<float> samples;
    for (int n = 0; n < count; ++n) {
        samples.push_back(curve.get_next_value());
    }
    return samples;
}

// Samples at a key equal the key exactly; between keys the interpolation may differ in the last bit.
void expect_samples_match(const std::vector<float>& actual, const std::vector<float>& expected) {
    // A size mismatch ends this helper before the loop can index past the shorter vector; the
    // calling test itself goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t n = 0; n < actual.size(); ++n) {
        EXPECT_FLOAT_EQ(actual[n], expected[n]) << "sample " << n;
    }
}

// Ties the reference's key formula to the standard library. Both engines start from one seed and
// stay in step only if a key costs exactly one engine draw, so a difference in consumption would
// show up in later iterations as well.
TEST(UniformKey, IsWhatTheStandardDistributionDrawsFromTheSameEngine) {
    std::mt19937 raw(2024);
    std::mt19937 drawn(2024);
    std::uniform_real_distribution<float> distribution(-0.02f, 0.02f);
    for (int n = 0; n < 1000; ++n) {
        EXPECT_EQ(test::uniform_key(-0.02f, 0.02f, static_cast<std::uint32_t>(raw())), distribution(drawn));
    }
}

struct Shape {
    float min;
    float max;
    float anchor;
    int period;
    int length;
};

class CurveShapes : public testing::TestWithParam<Shape> {};

TEST_P(CurveShapes, SamplesFollowTheKeysOfEachCycleSeed) {
    const Shape shape = GetParam();
    CountingSeeds seeds{.next = 77};
    RandomTimeCurve curve(shape.min, shape.max, shape.anchor, shape.period, shape.length, uniform,
                          seeds.source());
    // Two and a half cycles, which need three seeds. The integer division keeps that true for odd
    // products: period 7 and length 1 give 17 samples, split 7 + 7 + 3.
    const int count = shape.period * shape.length * 5 / 2;

    expect_samples_match(take(curve, count), reference_samples(shape.min, shape.max, shape.anchor,
                                                               shape.period, shape.length, 77, count));
    EXPECT_EQ(seeds.taken, 3);
}

INSTANTIATE_TEST_SUITE_P(RandomTimeCurve, CurveShapes,
                         testing::Values(Shape{-0.02f, 0.02f, 0, 3, 24},  // the film-breath default
                                         Shape{-1, 1, 0, 1, 5},           // a key every sample
                                         Shape{-1, 1, 0.5f, 4, 3},        // a non-zero anchor
                                         Shape{-2, 2, 0, 7, 1},           // one segment per cycle
                                         Shape{0.25f, 0.25f, 0, 2, 4}));  // no spread

// The cycle here is 3 * 4 = 12 samples. Sample 1 takes the first seed, the next 11 take none, and
// sample 13 is back at the anchor with the second seed, so a new cycle is not begun before its
// first sample is asked for.
TEST(RandomTimeCurve, CycleStartsAtTheAnchorAndRenewsAfterPeriodTimesLength) {
    CountingSeeds seeds;
    RandomTimeCurve curve(-0.5f, 0.5f, 0, 3, 4, uniform, seeds.source());

    EXPECT_EQ(curve.get_next_value(), 0.0f);
    EXPECT_EQ(seeds.taken, 1);
    take(curve, 3 * 4 - 1);
    EXPECT_EQ(seeds.taken, 1);
    EXPECT_EQ(curve.get_next_value(), 0.0f);
    EXPECT_EQ(seeds.taken, 2);
}

TEST(RandomTimeCurve, PeriodOneJoinsCyclesWithoutAJump) {
    CountingSeeds seeds;
    RandomTimeCurve curve(-1, 1, 0, 1, 6, uniform, seeds.source());
    // Thirteen samples are two whole cycles of six and the first sample of a third, which puts the
    // anchor at 0, 6 and 12.
    const std::vector<float> samples = take(curve, 13);

    EXPECT_EQ(samples[0], 0.0f);
    EXPECT_EQ(samples[6], 0.0f);
    EXPECT_EQ(samples[12], 0.0f);
    for (float sample : samples) {
        EXPECT_LE(std::abs(sample), 1.0f);
    }
}

struct Change {
    const char* name;
    float min;
    float max;
    int period;
    int length;
    bool restarts;
};

class CurveChanges : public testing::TestWithParam<Change> {};

// Stops five samples into a twelve-sample cycle and then calls set(). Equal settings must leave
// the position alone, so the sixth sample follows from seed 1; any changed setting must drop the
// rest of the cycle and start again at the anchor with seed 2.
TEST_P(CurveChanges, RestartOnlyWhenASettingChanges) {
    const Change change = GetParam();
    CountingSeeds seeds;
    RandomTimeCurve curve(-0.4f, 0.4f, 0, 3, 4, uniform, seeds.source());
    const std::vector<float> unchanged = reference_samples(-0.4f, 0.4f, 0, 3, 4, 1, 6);
    take(curve, 5);

    curve.set(change.min, change.max, change.period, change.length);

    EXPECT_EQ(curve.get_min(), change.min);
    EXPECT_EQ(curve.get_max(), change.max);
    if (change.restarts) {
        EXPECT_EQ(curve.get_next_value(), 0.0f);
        EXPECT_EQ(seeds.taken, 2);
        // The new cycle runs with the new settings.
        const int cycle = change.period * change.length;
        const std::vector<float> renewed =
            reference_samples(change.min, change.max, 0, change.period, change.length, 2, cycle);
        // The restart check above has already consumed the first sample of the new cycle, so the
        // comparison begins at the second.
        expect_samples_match(take(curve, cycle - 1), {renewed.begin() + 1, renewed.end()});
    } else {
        EXPECT_FLOAT_EQ(curve.get_next_value(), unchanged[5]);
        EXPECT_EQ(seeds.taken, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(RandomTimeCurve, CurveChanges,
                         testing::Values(Change{"same", -0.4f, 0.4f, 3, 4, false},
                                         Change{"min", -0.3f, 0.4f, 3, 4, true},
                                         Change{"max", -0.4f, 0.5f, 3, 4, true},
                                         Change{"period", -0.4f, 0.4f, 2, 4, true},
                                         Change{"length", -0.4f, 0.4f, 3, 5, true}),
                         [](const testing::TestParamInfo<Change>& info) { return info.param.name; });

// NaN compares unequal to itself, so setting the very same bounds still restarts the curve and
// takes a second seed.
TEST(RandomTimeCurve, NanBoundsCountAsAChangeEveryTime) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CountingSeeds seeds;
    RandomTimeCurve curve(nan, 0.4f, 0, 3, 4, uniform, seeds.source());
    take(curve, 2);

    curve.set(nan, 0.4f, 3, 4);
    curve.get_next_value();

    EXPECT_EQ(seeds.taken, 2);
}

// A period or a length below 1 comes from a preset or a host, never from the pages; it is taken as
// 1, so the curve never reads outside its keys.
struct TooSmall {
    int period;
    int length;
};

class CurveTooSmall : public testing::TestWithParam<TooSmall> {};

// Three cycles are compared, so a wrong cycle length shows up as a shifted anchor. For example,
// period 2 and length -7 become 2 and 1, which gives six samples.
TEST_P(CurveTooSmall, ConstructorRaisesToOne) {
    const TooSmall small = GetParam();
    CountingSeeds seeds;
    RandomTimeCurve curve(-1, 1, 0, small.period, small.length, uniform, seeds.source());
    const int period = std::max(small.period, 1);
    const int length = std::max(small.length, 1);

    expect_samples_match(take(curve, 3 * period * length),
                         reference_samples(-1, 1, 0, period, length, 1, 3 * period * length));
}

// The constructor's settings already used seed 1 for two samples. Every case differs from 3 and 4
// once raised to 1, so set() restarts the curve and the reference begins at seed 2.
TEST_P(CurveTooSmall, SetRaisesToOne) {
    const TooSmall small = GetParam();
    CountingSeeds seeds;
    RandomTimeCurve curve(-1, 1, 0, 3, 4, uniform, seeds.source());
    take(curve, 2);
    const int period = std::max(small.period, 1);
    const int length = std::max(small.length, 1);

    curve.set(-1, 1, small.period, small.length);

    expect_samples_match(take(curve, 3 * period * length),
                         reference_samples(-1, 1, 0, period, length, 2, 3 * period * length));
}

INSTANTIATE_TEST_SUITE_P(RandomTimeCurve, CurveTooSmall,
                         testing::Values(TooSmall{0, 4}, TooSmall{-3, 4}, TooSmall{3, 0}, TooSmall{2, -7},
                                         TooSmall{0, 0}));

// The keys are drawn between the sorted bounds, while the getter still returns the bound as it was
// given.
TEST(RandomTimeCurve, ReversedBoundsDrawWithinTheSameRange) {
    CountingSeeds seeds;
    RandomTimeCurve curve(0.3f, -0.3f, 0, 2, 5, uniform, seeds.source());

    expect_samples_match(take(curve, 10), reference_samples(-0.3f, 0.3f, 0, 2, 5, 1, 10));
    EXPECT_EQ(curve.get_max(), -0.3f);
}

// The six samples use up the first cycle, so the next call has to ask for a seed and fails. The
// source counts a seed even when it throws: the two failures use up 2 and 3, and the recovered
// cycle runs from 4.
TEST(RandomTimeCurve, FailingRandomSourceLeavesTheCurveAsItWas) {
    CountingSeeds seeds;
    RandomTimeCurve curve(-1, 1, 0, 2, 3, uniform, seeds.source());
    const std::vector<float> expected = reference_samples(-1, 1, 0, 2, 3, 1, 6);
    expect_samples_match(take(curve, 6), expected);

    seeds.fail = true;
    EXPECT_THROW(curve.get_next_value(), std::runtime_error);
    EXPECT_THROW(curve.get_next_value(), std::runtime_error);

    // The lock was released and the next cycle starts whole from the next seed.
    seeds.fail = false;
    expect_samples_match(take(curve, 6), reference_samples(-1, 1, 0, 2, 3, 4, 6));
}

// The copy is made after 4 of 12 samples and takes over both keys and position. Both curves then
// give samples 4 to 7, and the seed count stays at 1 because neither needs a new cycle.
TEST(RandomTimeCurve, CloneContinuesIndependently) {
    CountingSeeds seeds;
    RandomTimeCurve curve(-1, 1, 0, 3, 4, uniform, seeds.source());
    const std::vector<float> expected = reference_samples(-1, 1, 0, 3, 4, 1, 8);
    take(curve, 4);

    const std::unique_ptr<RandomTimeCurve> copy = curve.clone();
    expect_samples_match(take(*copy, 4), {expected.begin() + 4, expected.end()});
    expect_samples_match(take(curve, 4), {expected.begin() + 4, expected.end()});
    EXPECT_EQ(seeds.taken, 1);
}

TEST(RandomTimeCurve, SystemSourceGivesAFreshSeedPerCycle) {
    // Without a source argument the seeds are unpredictable, so the test can check just the
    // anchor, the range and that two cycles differ.
    RandomTimeCurve curve(-1, 1, 0, 1, 16, uniform);
    const std::vector<float> first = take(curve, 16);
    const std::vector<float> second = take(curve, 16);

    EXPECT_EQ(first[0], 0.0f);
    EXPECT_EQ(second[0], 0.0f);
    for (float sample : first) {
        EXPECT_LE(std::abs(sample), 1.0f);
    }
    // Fifteen equal draws from two different seeds do not happen.
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace tamsolen
