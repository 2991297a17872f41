#include "processing/passes/film_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "processing/passes/color_head.h"
#include "processing/passes/film_saturation.h"
#include "processing/state_processor.h"
#include "tests/processing/picture.h"

using namespace tamsolen;
using namespace tamsolen::test;

namespace {

struct StrengthCase {
    const char* name;
    void (*set)(State::Print&);
    float strength;
};

TEST(FilmPrintStrength, FollowsTheDistanceFromNeutral) {
    const StrengthCase cases[] = {
        {"new state", [](State::Print&) {}, 0.0f},
        {"range limiter", [](State::Print& p) { p.print_film_emulation = true; }, 1.0f},
        {"range limiter with corrections",
         [](State::Print& p) {
             p.print_film_emulation = true;
             p.exposure = 0.0001f;
         },
         1.0f},
        {"exposure 0.3", [](State::Print& p) { p.exposure = 0.3f; }, 1.0f},
        {"exposure -0.3", [](State::Print& p) { p.exposure = -0.3f; }, 1.0f},
        {"tonal contrast 0.1", [](State::Print& p) { p.tonal_contrast.value = 0.1f; }, std::log(1.5f)},
        {"colour density -0.1", [](State::Print& p) { p.color_density.value = -0.1f; }, std::log(1.5f)},
    };
    for (const StrengthCase& c : cases) {
        State::Print print;
        c.set(print);
        EXPECT_NEAR(film_print_strength(print), c.strength, 1e-4f) << c.name;
    }
}

struct FilmPrintTest : PictureFixture {
    std::vector<float> lut_of(const FilmPrintKernel& pass) {
        return contents(pass.get_profile()->get_print_lut()->get_texture());
    }
};

TEST_F(FilmPrintTest, NeutralPrintBakesTheIdentity) {
    State state;
    FilmPrintKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
    EXPECT_TRUE(pass.is_lut_pending());
    pass.update_state(state);
    EXPECT_FALSE(pass.is_lut_pending());  // baked: the next render bakes nothing more
    EXPECT_EQ(lut_of(pass), contents(pass.get_profile()->get_identity_lut()->get_texture()));
    auto card = frame(test_picture());
    pass.process(card, card);
    EXPECT_FALSE(pass.is_lut_pending());
    EXPECT_EQ(contents(card), test_picture());
}

TEST_F(FilmPrintTest, EveryUpdateBakesTheLatestState) {
    State state;
    state.print.exposure = 0.7f;
    FilmPrintKernel pass(q(), State{}, nullptr, nullptr, false, kLibrary);
    pass.update_state(state);
    const std::vector<float> first = lut_of(pass);
    pass.update_state(state);
    EXPECT_EQ(lut_of(pass), first);
    state.print.exposure = -0.7f;
    pass.update_state(state);
    EXPECT_NE(lut_of(pass), first);
}

TEST_F(FilmPrintTest, BakerIgnoresTheTexturesItIsGiven) {
    State state;
    state.print.exposure = 1.0f;
    impl::FilmPrintKernelProfile baker(q(), state, false, kLibrary);
    auto a = frame(grey_card(0.2f)), b = frame(grey_card(0.4f));
    baker.process(a, b);
    EXPECT_EQ(contents(a), grey_card(0.2f));
    EXPECT_EQ(contents(b), grey_card(0.4f));
    EXPECT_NE(contents(baker.get_print_lut()->get_texture()),
              contents(baker.get_identity_lut()->get_texture()));
}

// A print one stop up doubles scene-linear values, above the LUT's domain and below 0 as well.
TEST_F(FilmPrintTest, ExposureIsAGainOverTheWholeRange) {
    State state;
    state.print.exposure = 1.0f;
    std::vector<float> picture = grey_card(0.18f);
    picture[0] = 40.0f;   // above the LUT's domain
    picture[1] = -0.05f;  // below it
    picture[2] = 0.002f;  // deep shadow
    auto card = frame(picture);
    FilmPrintKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
    pass.process(card, card);
    const std::vector<float> out = contents(card);
    EXPECT_NEAR(out[0], 80.0f, 80.0f * 0.01f);
    EXPECT_NEAR(out[1], -0.05f, 1e-3f);  // carried as an offset from the print of 0
    EXPECT_NEAR(out[2], 0.004f, 0.004f * 0.02f);
    EXPECT_NEAR(out[4], 0.36f, 0.36f * 0.01f);
}

// The analogue range limiter rolls the highlights off to paper white: a ramp of levels from 0.5
// to 50 (past the LUT's top at 16) prints monotonically and never above paper white.
TEST_F(FilmPrintTest, RangeLimiterHoldsEveryLevelAtOrBelowPaperWhite) {
    constexpr float kPaperWhite = 1.0f;
    constexpr size_t kLevels = 256;
    std::vector<float> ramp;
    for (size_t i = 0; i < kLevels; ++i) {
        const float level = 0.5f * std::pow(100.0f, float(i) / float(kLevels - 1));
        ramp.insert(ramp.end(), {level, level, level, 1.0f});
    }
    struct Case {
        const char* name;
        void (*set)(State::Print&);
    };
    const Case cases[] = {
        {"the limiter alone", [](State::Print&) {}},
        {"two stops up", [](State::Print& p) { p.exposure = 2.0f; }},
        {"a stop down", [](State::Print& p) { p.exposure = -1.0f; }},
        {"more contrast", [](State::Print& p) { p.tonal_contrast.value = 30.0f; }},
        {"denser colour", [](State::Print& p) { p.color_density.value = 50.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        state.print.print_film_emulation = true;
        c.set(state.print);
        auto strip = frame(ramp, kLevels, 1);
        FilmPrintKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
        pass.process(strip, strip);
        const std::vector<float> out = contents(strip);
        for (size_t i = 0; i < kLevels * 4; ++i) {
            if (i % 4 == 3) continue;
            ASSERT_LE(out[i], kPaperWhite) << "level " << ramp[i];
            if (i >= 4) {
                ASSERT_GE(out[i], out[i - 4]) << "level " << ramp[i];
            }
        }
        EXPECT_GE(out[(kLevels - 1) * 4], 0.99f * kPaperWhite);  // 50 reaches paper white
    }
}

// Pixels that are not finite: the print looks up the nearest edge of its LUT for them (0 for a
// NaN) and never converts them to an index.
TEST_F(FilmPrintTest, ValuesThatAreNotFiniteLookUpTheEdges) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> picture = grey_card(0.18f);
    const float reds[] = {nan, inf, -inf, 1e30f, -1e30f, 0.0f};
    for (size_t i = 0; i < std::size(reds); ++i) picture[i * 4] = reds[i];
    for (const bool limiter : {false, true}) {
        SCOPED_TRACE(limiter);
        State state;
        state.print.exposure = 1.0f;
        state.print.print_film_emulation = limiter;
        auto card = frame(picture);
        FilmPrintKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
        pass.process(card, card);
        const std::vector<float> out = contents(card);
        // NaN prints as 0 does, in every channel.
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(out[k], out[20 + k]) << k;
        EXPECT_EQ(out[8], -inf);  // carried on as an offset
        EXPECT_EQ(out[16], out[20] - 1e30f);
        if (limiter) {
            for (const size_t at : {4, 12}) {  // +inf and 1e30 at paper white
                EXPECT_LE(out[at], 1.0f) << at;
                EXPECT_GE(out[at], 0.99f) << at;
            }
        } else {
            EXPECT_EQ(out[4], inf);
            EXPECT_NEAR(out[12], 2e30f, 2e30f * 0.01f);
        }
    }
}

// Corrections barely off neutral (film breath near the start of its curve) give back the picture
// almost exactly, so a breathing print never jumps between a zero and a tiny sample.
TEST_F(FilmPrintTest, NearNeutralPrintStaysCloseToThePicture) {
    State state;
    state.print.exposure = 1e-4f;
    ASSERT_EQ(film_print_strength(state.print), std::min(1.0f, std::log(1.0f + 500.0f * 1e-4f / 3.0f)));
    state.print.exposure = 0.02f;
    ASSERT_EQ(film_print_strength(state.print), 1.0f);
    auto card = frame(test_picture());
    FilmPrintKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
    pass.process(card, card);
    const std::vector<float> out = contents(card), in = test_picture();
    const float gain = std::exp2(0.02f);
    for (size_t i = 0; i < out.size(); ++i) {
        const float expected = i % 4 == 3 ? in[i] : in[i] * gain;
        ASSERT_NEAR(out[i], expected, 0.003f * std::abs(expected) + 1e-5f) << i;
    }
}

// The three passes film breath moves, run frame after frame on a grey card as the chain runs them.
struct BreathingCard : PictureFixture {
    double mean_after(const State& state) {
        auto card = frame(grey_card(kGrey));
        FilmPrintKernel print(q(), state, nullptr, nullptr, false, kLibrary);
        ColorHeadKernel head(q(), state, nullptr, nullptr, false, kLibrary);
        FilmSaturationKernel saturation(q(), state, nullptr, nullptr, false, kLibrary);
        print.update_state(state);
        print.process(card, card);
        head.process(card, card);
        saturation.process(card, card);
        return measure(contents(card)).mean;
    }
    static constexpr float kGrey = 0.18f;
};

TEST_F(BreathingCard, FilmBreathReachesThePictureWithinItsAmplitude) {
    State user;
    user.film_breath.present = true;
    user.film_breath.enabled = true;
    user.print.color_head.enabled = true;
    // Exposure swings by at most a_e stops; the print's contrast keeps mid-grey, and the colour
    // head preserves a grey's luminance, so they move the mean only a little.
    const float a_e = user.film_breath.exposure.impact.get_normalized_value();
    const double bound = kGrey * (std::exp2(a_e) - 1.0) + 0.002;
    StateProcessor animator([n = 0u]() mutable { return 1234u + n++; });
    std::vector<double> means;
    for (int frame_number = 0; frame_number < 48; ++frame_number) {
        State state = user;
        animator.process(state);
        means.push_back(mean_after(state));
    }
    double lowest = means[0], highest = means[0];
    for (double m : means) {
        EXPECT_LE(std::abs(m - kGrey), bound);
        lowest = std::min(lowest, m);
        highest = std::max(highest, m);
    }
    EXPECT_GT(highest - lowest, 1e-3);
}

TEST_F(BreathingCard, WithoutFilmBreathTheCardStaysConstant) {
    State user;
    user.film_breath.present = true;
    user.print.color_head.enabled = true;
    StateProcessor animator([] { return 99u; });
    for (int frame_number = 0; frame_number < 48; ++frame_number) {
        State state = user;
        animator.process(state);
        ASSERT_NEAR(mean_after(state), kGrey, 1e-6) << frame_number;
    }
}

}  // namespace
