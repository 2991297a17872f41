#include "processing/passes/film_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "metallib/colour.h"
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

// The working space encodes linear light with a pure 2.2 power (mirrored below zero).
float encoded(float linear) {
    return std::copysign(std::pow(std::abs(linear), 1.0f / 2.2f), linear);
}
// One stop on an encoded value.
const float kStopGain = std::exp2(1.0f / 2.2f);

// One step of the print LUT's 16-bit float entries at an encoded level: what the LUT can hold.
float lut_step(float level) {
    namespace colour = tsln::kl::colour;
    const float u = colour::shaper_encode(level);
    const float step = std::exp2(std::floor(std::log2(u)) - 10.0f);
    return colour::shaper_decode(u + step) - colour::shaper_decode(u);
}

// A print a stop darker halves the light everywhere, above the LUT's domain and below 0 as well;
// a stop lighter doubles it up to mid-grey, and its shoulder keeps what lies above in order, below
// its own doubled level and paper white where it was.
TEST_F(FilmPrintTest, ExposureMovesTheLevelsByStops) {
    std::vector<float> picture = grey_card(0.18f);  // encoded: 2.3 % linear
    picture[0] = 40.0f;                             // above the LUT's domain
    picture[1] = -0.05f;                            // below it
    picture[2] = 0.002f;                            // deep shadow
    picture[4] = 0.9f;                              // highlights
    picture[5] = 1.0f;                              // paper white
    picture[6] = 2.0f;
    for (const float stops : {-1.0f, 1.0f}) {
        SCOPED_TRACE(stops);
        State state;
        state.print.exposure = stops;
        auto card = frame(picture);
        FilmPrintKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
        pass.process(card, card);
        const std::vector<float> out = contents(card);
        const float gain = std::exp2(stops / 2.2f);
        EXPECT_NEAR(out[1], -0.05f, 1e-3f);  // carried as an offset from the print of 0
        EXPECT_NEAR(out[2], 0.002f * gain, 0.002f * gain * 0.02f);
        EXPECT_NEAR(out[8], 0.18f * gain, 0.18f * gain * 0.01f);
        if (stops < 0.0f) {
            for (const size_t at : {0, 4, 5, 6})
                EXPECT_NEAR(out[at], picture[at] * gain, picture[at] * gain * 0.01f);
        } else {
            EXPECT_NEAR(out[5], 1.0f, lut_step(1.0f));
            for (const size_t at : {4, 6, 0}) {
                EXPECT_GT(out[at], picture[at] > 1.0f ? 1.0f : picture[at]) << at;
                EXPECT_LT(out[at], std::max(picture[at], 1.0f)) << at;
            }
            EXPECT_LT(out[4], out[5]);
            EXPECT_LT(out[5], out[6]);
            EXPECT_LT(out[6], out[0]);
        }
    }
}

// The print's curve, probed at levels of linear light from black to twice paper white, for each
// setting: what holds where, within one step of the LUT's 16-bit entries on the encoded picture.
// Every row is also run over a fine ramp up to past the LUT's domain, which must print in order.
TEST_F(FilmPrintTest, PrintCurveInStopsAboutMidGrey) {
    const float probes[] = {0.0f, 0.02f, 0.18f, 0.9f, 1.0f, 2.0f};  // linear
    enum class Bound {
        none,
        at_most_input_or_white,   // out <= max(in, 1)
        at_least_input_or_black,  // out >= min(in, 0)
        within_the_print,         // print black <= out <= paper white
    };
    struct Row {
        const char* name;
        void (*set)(State::Print&);
        float stops;        // the probes moved by this many stops (NaN: none is) ...
        float stops_up_to;  // ... up to this level; the shoulder takes those above
        bool holds_mid_grey;
        Bound bound;
    };
    const float any = std::numeric_limits<float>::quiet_NaN(), all = INFINITY;
    const Row rows[] = {
        {"neutral", [](State::Print&) {}, 0.0f, all, true, Bound::none},
        {"+1 EV", [](State::Print& p) { p.exposure = 1.0f; }, 1.0f, 0.18f, false,
         Bound::at_most_input_or_white},
        {"-1 EV", [](State::Print& p) { p.exposure = -1.0f; }, -1.0f, all, false, Bound::none},
        {"+3 EV", [](State::Print& p) { p.exposure = 3.0f; }, 3.0f, 0.18f, false, Bound::none},
        {"-3 EV", [](State::Print& p) { p.exposure = -3.0f; }, -3.0f, all, false, Bound::none},
        {"contrast +30", [](State::Print& p) { p.tonal_contrast.value = 30; }, any, any, true,
         Bound::at_most_input_or_white},
        {"contrast -30", [](State::Print& p) { p.tonal_contrast.value = -30; }, any, any, true,
         Bound::at_least_input_or_black},
        {"contrast +50", [](State::Print& p) { p.tonal_contrast.value = 50; }, any, any, true,
         Bound::at_most_input_or_white},
        {"contrast -50", [](State::Print& p) { p.tonal_contrast.value = -50; }, any, any, true,
         Bound::at_least_input_or_black},
        {"contrast +0.4, a breath", [](State::Print& p) { p.tonal_contrast.value = 0.4f; }, any, any, true,
         Bound::at_most_input_or_white},
        {"contrast +50 breathing past the slider", [](State::Print& p) { p.tonal_contrast.value = 50.4f; },
         any, any, true, Bound::at_most_input_or_white},
        {"colour density +60", [](State::Print& p) { p.color_density.value = 60; }, 0.0f, all, true,
         Bound::none},
        {"colour density -60", [](State::Print& p) { p.color_density.value = -60; }, 0.0f, all, true,
         Bound::none},
        {"+1 EV, contrast +30",
         [](State::Print& p) {
             p.exposure = 1.0f;
             p.tonal_contrast.value = 30;
         },
         any, any, false, Bound::at_most_input_or_white},
        {"-3 EV, contrast -50",
         [](State::Print& p) {
             p.exposure = -3.0f;
             p.tonal_contrast.value = -50;
         },
         any, any, false, Bound::none},
        {"range limiter", [](State::Print& p) { p.print_film_emulation = true; }, any, any, false,
         Bound::within_the_print},
        {"range limiter, +3 EV, contrast +50",
         [](State::Print& p) {
             p.print_film_emulation = true;
             p.exposure = 3.0f;
             p.tonal_contrast.value = 50;
         },
         any, any, false, Bound::within_the_print},
        {"range limiter, -3 EV, contrast -50",
         [](State::Print& p) {
             p.print_film_emulation = true;
             p.exposure = -3.0f;
             p.tonal_contrast.value = -50;
         },
         any, any, false, Bound::within_the_print},
    };
    constexpr float kPrintBlack = 1e-4f;  // a print density of 4
    constexpr size_t kProbes = std::size(probes), kRamp = 1024;
    std::vector<float> strip;
    for (const float p : probes) strip.insert(strip.end(), {encoded(p), encoded(p), encoded(p), 1.0f});
    for (size_t i = 0; i < kRamp; ++i) {  // 0 to 60, past the top of the LUT's domain
        const float level = 60.0f * std::pow(float(i) / float(kRamp - 1), 3.0f);
        strip.insert(strip.end(), {level, level, level, 1.0f});
    }
    const size_t width = kProbes + kRamp;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        State state;
        row.set(state.print);
        auto picture = frame(strip, width, 1);
        FilmPrintKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
        pass.process(picture, picture);
        const std::vector<float> out = contents(picture);
        for (size_t k = 0; k < kProbes; ++k) {
            const float in = strip[k * 4], got = out[k * 4];
            SCOPED_TRACE(probes[k]);
            ASSERT_NEAR(got, out[k * 4 + 1], 1e-6f);  // a grey stays grey
            ASSERT_NEAR(got, out[k * 4 + 2], 1e-6f);
            if (!std::isnan(row.stops) && probes[k] <= row.stops_up_to) {
                const float expected = encoded(probes[k] * std::exp2(row.stops));
                EXPECT_NEAR(got, expected, lut_step(expected));
            }
            if (row.holds_mid_grey && probes[k] == 0.18f) {
                EXPECT_NEAR(got, in, lut_step(in));
            }
            switch (row.bound) {
                case Bound::none:
                    break;
                case Bound::at_most_input_or_white:
                    EXPECT_LE(got, std::max(in, 1.0f) + 1e-6f);
                    break;
                case Bound::at_least_input_or_black:
                    EXPECT_GE(got, std::min(in, 0.0f));
                    break;
                case Bound::within_the_print:
                    EXPECT_LE(got, 1.0f);
                    EXPECT_GE(got, encoded(kPrintBlack) * (1.0f - 1e-4f));
                    break;
            }
        }
        for (size_t x = kProbes + 1; x < width; ++x)
            ASSERT_GE(out[x * 4], out[(x - 1) * 4]) << "level " << strip[x * 4];
    }
}

// The contrast's shoulder: above neutral the highlights roll off, the more the higher the
// contrast, and levels above paper white stay in order below their own level.
TEST_F(FilmPrintTest, ContrastRollsTheHighlightsOffTowardsPaperWhite) {
    const float levels[] = {0.5f, 0.9f, 2.0f, 8.0f};  // linear
    std::vector<float> strip;
    for (const float l : levels) strip.insert(strip.end(), {encoded(l), encoded(l), encoded(l), 1.0f});
    std::vector<float> previous;
    for (const float contrast : {0.0f, 10.0f, 30.0f, 50.0f}) {
        SCOPED_TRACE(contrast);
        State state;
        state.print.tonal_contrast.value = contrast;
        auto picture = frame(strip, std::size(levels), 1);
        FilmPrintKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
        pass.process(picture, picture);
        const std::vector<float> out = contents(picture);
        if (!previous.empty()) {
            // Brighter below paper white, lower above it: an S.
            EXPECT_GT(out[0], previous[0]);
            for (size_t k = 2; k < std::size(levels); ++k)
                EXPECT_LT(out[k * 4], previous[k * 4]) << levels[k];
        }
        previous = out;
    }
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
    const float reds[] = {nan, inf, -inf, 1e30f, -1e30f, 0.0f, tsln::kl::colour::kShaperTop};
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
            // carried on as a gain: the print of the LUT's top, times the level over the top
            const float top = tsln::kl::colour::kShaperTop;
            EXPECT_NEAR(out[12] / 1e30f, out[24] / top, out[24] / top * 0.01f);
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
    // Lighter by at most the exposure's gain, which the shoulder takes back towards paper white
    // (and a little more above it).
    const float gain = std::exp2(0.02f / 2.2f);
    for (size_t i = 0; i < out.size(); ++i) {
        if (i % 4 == 3) {
            ASSERT_EQ(out[i], in[i]);
            continue;
        }
        ASSERT_GE(out[i], in[i] > 1.0f ? std::max(1.0f, in[i] * 0.99f) : in[i] * (1.0f - 0.003f)) << i;
        ASSERT_LE(out[i], in[i] * gain * (1.0f + 0.003f)) << i;
    }
}

// Colour density on the bars of a test picture, full and at 75 %, and on paler colours: denser dyes
// darken and saturate, thinner ones lighten and pale, neither moves a grey, lets a channel fall below
// zero or raises one above the colour's brightest.
TEST_F(FilmPrintTest, ColourDensityKeepsTheDyesPrintable) {
    std::vector<float> colours;
    for (const float level : {0.75f, 1.0f})
        for (int bits = 1; bits < 7; ++bits)
            colours.insert(colours.end(),
                           {bits & 1 ? level : 0.0f, bits & 2 ? level : 0.0f, bits & 4 ? level : 0.0f, 1.0f});
    colours.insert(colours.end(), {0.7f, 0.4f, 0.3f, 1.0f, 0.2f, 0.5f, 0.6f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f});
    const size_t n = colours.size() / 4;
    auto chroma = [](const float* c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); };
    for (const float density : {60.0f, 100.0f, -60.0f, -100.0f}) {
        SCOPED_TRACE(density);
        State state;
        state.print.color_density.value = density;
        auto strip = frame(colours, n, 1);
        FilmPrintKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
        pass.process(strip, strip);
        const std::vector<float> out = contents(strip);
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const float* in = &colours[i * 4];
            const float* got = &out[i * 4];
            const float top = std::max({in[0], in[1], in[2]});
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(got[k], 0.0f);
                EXPECT_LE(got[k], top + lut_step(top));
            }
            const float luma_in = 0.2126f * in[0] + 0.7152f * in[1] + 0.0722f * in[2];
            const float luma_out = 0.2126f * got[0] + 0.7152f * got[1] + 0.0722f * got[2];
            if (chroma(in) == 0.0f) {
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], in[k], lut_step(in[k]));
            } else if (density > 0.0f) {
                EXPECT_LT(luma_out, luma_in);
                EXPECT_GE(chroma(got) / std::max({got[0], got[1], got[2]}), chroma(in) / top - 1e-3f);
            } else {
                EXPECT_LT(chroma(got), chroma(in));
            }
        }
    }
}

// A contrast sample just off 0 (film breath's contrast starts each cycle there) moves the
// picture only a little: the curve leaves the identity continuously, on every level up to the
// LUT's top.
TEST_F(FilmPrintTest, ContrastJustOffNeutralStaysCloseToThePicture) {
    for (const float contrast : {0.05f, -0.05f}) {
        SCOPED_TRACE(contrast);
        State state;
        state.print.tonal_contrast.value = contrast;
        ASSERT_GT(film_print_strength(state.print), 0.2f);
        std::vector<float> ramp;
        for (size_t i = 0; i < kWidth; ++i) {
            const float level = 16.0f * std::pow(float(i) / float(kWidth - 1), 4.0f);
            ramp.insert(ramp.end(), {level, level, level, 1.0f});
        }
        auto strip = frame(ramp, kWidth, 1);
        FilmPrintKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
        pass.process(strip, strip);
        const std::vector<float> out = contents(strip);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], ramp[i], 0.003f * ramp[i] + lut_step(ramp[i])) << "level " << ramp[i];
    }
}

// The three passes film breath moves, run frame after frame on a mid-grey card as the chain runs
// them.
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
    static inline const float kGrey = encoded(0.18f);
};

TEST_F(BreathingCard, FilmBreathReachesThePictureWithinItsAmplitude) {
    State user;
    user.film_breath.present = true;
    user.film_breath.enabled = true;
    user.print.color_head.enabled = true;
    // Exposure swings by at most a_e stops of light, 1 / 2.2 of that on the encoded card; the
    // print's contrast keeps mid-grey, and the colour head preserves a grey's luminance, so they
    // move the mean only a little.
    const float a_e = user.film_breath.exposure.impact.get_normalized_value();
    const double bound = kGrey * (std::exp2(a_e / 2.2) - 1.0) + 0.002;
    StateProcessor animator([n = 0u]() mutable { return 1234u + n++; });
    std::vector<double> means;
    for (int frame_number = 0; frame_number < 48; ++frame_number) {
        State state = user;
        animator.process(state);
        ASSERT_LE(std::abs(state.print.exposure), a_e);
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
