/*
 * Runs the colour passes over small float pictures and compares what comes out with what went in.
 * Two tables drive much of the work: one lists settings that must leave the picture as it is, the
 * other the way its mean, contrast, chroma and channel means should move. The setter of an entry
 * changes a default State first, then run builds the pass from it and processes a new frame, in
 * place or into a second texture. The remaining tests set up frames of their own for grey
 * luminance, the vignette mask, a blend without input and non-finite pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mtl/command.h"
#include "mtl/device.h"
#include "processing/passes/camera_exposure_comp.h"
#include "processing/passes/color_head.h"
#include "processing/passes/film_compression.h"
#include "processing/passes/film_expand.h"
#include "processing/passes/film_print.h"
#include "processing/passes/film_saturation.h"
#include "processing/passes/output_blend.h"
#include "processing/passes/vignette.h"
#include "processing/passes/white_balance.h"
#include "tests/processing/picture.h"

using namespace tamsolen;
using namespace tamsolen::test;

namespace {

using PassMaker = std::function<std::shared_ptr<Kernel>(const void* queue, const State& state,
                                                        const std::shared_ptr<TextureHolder>& input)>;

// For passes whose constructor takes the queue, the state and two textures. Both textures are null
// here because process is given them, and the blend input is ignored.
template <class P>
PassMaker maker() {
    return [](const void* queue, const State& state, const std::shared_ptr<TextureHolder>&) {
        return std::make_shared<P>(queue, state, nullptr, nullptr, false, kLibrary);
    };
}
// The output blend needs a further texture to mix with, so it cannot use the template and is the
// one maker that passes input on.
PassMaker output_blend_maker() {
    return [](const void* queue, const State& state, const std::shared_ptr<TextureHolder>& input) {
        return std::make_shared<OutputBlendKernel>(queue, state, input, nullptr, nullptr, false, kLibrary);
    };
}

struct ColourPassTest : PictureFixture {
    // The picture through the pass, in place or into a texture of its own.
    std::vector<float> run(const PassMaker& make, const State& state, bool in_place) {
        auto source = frame(test_picture());
        auto input = frame(grey_card(0.3f));
        auto pass = make(q(), state, input);
        if (in_place) {
            pass->process(source, source);
            return contents(source);
        }
        // Starts as zeros, so a pass that writes nothing shows up as a black picture and not as an
        // unchanged one.
        auto destination = frame(std::vector<float>(source_floats(), 0.0f));
        pass->process(source, destination);
        return contents(destination);
    }
    static size_t source_floats() { return kWidth * kHeight * 4; }
};

struct Neutral {
    const char* name;
    PassMaker make;
    std::function<void(State&)> set;
};

// Leaves State at its defaults. For a neutral case this means the defaults themselves must change
// nothing; for a direction case, that they already have an effect.
void nothing(State&) {}

// Film compression and the vignette act at their defaults, as the direction table shows, so they
// need a setting that turns them off. The vignette has two, no exposure and no opacity, and each
// must be enough alone.
const std::vector<Neutral> neutral_cases() {
    return {
        {"camera exposure", maker<CameraExposureComp>(), nothing},
        {"film compression without impact", maker<FilmCompression>(),
         [](State& s) { s.film_compression.impact.value = 0; }},
        {"white balance", maker<WBKernel>(), nothing},
        {"vignette without exposure", maker<VignetteKernel>(),
         [](State& s) { s.vignette.exposure.value = 0; }},
        {"vignette without opacity", maker<VignetteKernel>(), [](State& s) { s.vignette.opacity.value = 0; }},
        {"film expand", maker<FilmExpandKernel>(), nothing},
        {"film expand in luma mode", maker<FilmExpandKernel>(), [](State& s) { s.expand.value.mode = 1; }},
        // Black and white points that meet would divide by zero: the picture is left as it is.
        {"film expand with the points met", maker<FilmExpandKernel>(),
         [](State& s) {
             s.expand.blacks.value = 30;
             s.expand.whites.value = 30;
         }},
        {"colour head", maker<ColorHeadKernel>(), nothing},
        {"colour head preserving density", maker<ColorHeadKernel>(),
         [](State& s) { s.print.color_head.preserve_density = true; }},
        {"film saturation", maker<FilmSaturationKernel>(), nothing},
        {"output blend", output_blend_maker(), nothing},
        {"film print", maker<FilmPrintKernel>(), nothing},
    };
}

TEST_F(ColourPassTest, NeutralSettingsLeaveThePictureUnchanged) {
    const std::vector<float> picture = test_picture();
    for (const Neutral& c : neutral_cases()) {
        State state;
        c.set(state);
        // Both ways are tried because a pass that reads a texel after writing it would go wrong
        // only in place.
        for (bool in_place : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (in_place ? " in place" : " into another texture"));
            const std::vector<float> out = run(c.make, state, in_place);
            ASSERT_EQ(out.size(), picture.size());
            float worst = 0;
            // Keeps the largest difference over all channels, alpha included, so that a case
            // reports once and not for each float.
            for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - picture[i]));
            EXPECT_LE(worst, kSixteenBitStep);
        }
    }
}

// down and up demand a change beyond the tolerance in expect_way, same demands that there is none,
// and any leaves the measure unchecked.
enum class Way { down, same, up, any };

// One row of the table. The entries are filled by position, so the six ways have to follow the
// order mean, contrast, chroma, red, green, blue.
struct Direction {
    const char* name;
    PassMaker make;
    std::function<void(State&)> set;
    Way mean, contrast, chroma;
    Way red, green, blue;  // channel means
};

const std::vector<Direction> direction_cases() {
    using enum Way;
    return {
        {"exposure compensation +1", maker<CameraExposureComp>(),
         [](State& s) { s.input.camera.exposure.compensation = 1; }, up, up, up, up, up, up},
        {"exposure compensation -1", maker<CameraExposureComp>(),
         [](State& s) { s.input.camera.exposure.compensation = -1; }, down, down, down, down, down, down},
        {"film compression at its defaults", maker<FilmCompression>(), nothing, down, down, any, down, any,
         any},
        {"film compression at full impact", maker<FilmCompression>(),
         [](State& s) { s.film_compression.impact.value = 100; }, down, down, any, down, any, any},
        {"warmer white balance", maker<WBKernel>(), [](State& s) { s.input.wb.temperature.value = 100; }, any,
         any, any, up, down, down},
        {"cooler white balance", maker<WBKernel>(), [](State& s) { s.input.wb.temperature.value = -100; },
         any, any, any, down, up, up},
        {"magenta tint", maker<WBKernel>(), [](State& s) { s.input.wb.tint.value = 100; }, any, any, any, up,
         down, up},
        {"vignette at its defaults", maker<VignetteKernel>(), nothing, down, any, any, down, down, down},
        {"brightening vignette", maker<VignetteKernel>(), [](State& s) { s.vignette.exposure.value = 1; }, up,
         any, any, up, up, up},
        {"vignette mask view", maker<VignetteKernel>(), [](State& s) { s.vignette.mask_view.mode = true; },
         down, any, any, down, down, down},
        {"film expand blacks", maker<FilmExpandKernel>(), [](State& s) { s.expand.blacks.value = 10; }, down,
         up, any, down, down, down},
        {"film expand whites", maker<FilmExpandKernel>(), [](State& s) { s.expand.whites.value = 80; }, up,
         up, up, up, up, up},
        {"film expand whites in luma mode", maker<FilmExpandKernel>(),
         [](State& s) {
             s.expand.whites.value = 80;
             s.expand.value.mode = 1;
         },
         up, up, up, up, up, up},
        {"film expand at half impact", maker<FilmExpandKernel>(),
         [](State& s) {
             s.expand.blacks.value = 10;
             s.expand.value.impact = 0.5f;
         },
         down, up, any, down, down, down},
        {"yellow filter", maker<ColorHeadKernel>(), [](State& s) { s.print.color_head.yellow.value = 50; },
         any, any, any, up, up, down},
        {"blue filter", maker<ColorHeadKernel>(), [](State& s) { s.print.color_head.yellow.value = -50; },
         any, any, any, down, down, up},
        {"magenta filter", maker<ColorHeadKernel>(), [](State& s) { s.print.color_head.magenta.value = 50; },
         any, any, any, up, down, up},
        {"cyan filter", maker<ColorHeadKernel>(), [](State& s) { s.print.color_head.cyan.value = 50; }, any,
         any, any, down, up, up},
        {"cyan filter without exposure preservation", maker<ColorHeadKernel>(),
         [](State& s) {
             // With preservation switched off, cyan just takes from red: the mean falls while
             // green and blue stay. In the case above, with preservation left at its default,
             // green and blue rise to make up for it.
             s.print.color_head.cyan.value = 50;
             s.print.color_head.preserve_exposure.value = 0;
         },
         down, any, any, down, same, same},
        {"warm shadows", maker<ColorHeadKernel>(), [](State& s) { s.print.toning.shadows.value = 100; }, any,
         any, any, up, any, down},
        {"cool highlights", maker<ColorHeadKernel>(),
         [](State& s) { s.print.toning.highlights.value = -100; }, any, any, any, down, any, up},
        {"colour head without impact", maker<ColorHeadKernel>(),
         [](State& s) {
             // Yellow at 50 alone lifts red and green and lowers blue, as in the yellow filter
             // case. Opacity 0 must cancel that, so the yellow has to be set for this case to
             // prove anything.
             s.print.color_head.yellow.value = 50;
             s.print.color_head.blending.opacity.value = 0;
         },
         same, same, same, same, same, same},
        {"less saturation", maker<FilmSaturationKernel>(), [](State& s) { s.print.saturation.value = 20; },
         any, any, down, any, any, any},
        {"output opacity 0 gives back the grey frame", output_blend_maker(),
         [](State& s) { s.output.opacity.value = 0; }, down, down, down, down, down, down},
        {"print exposure +1", maker<FilmPrintKernel>(), [](State& s) { s.print.exposure = 1; }, up, up, up,
         up, up, up},
        {"print exposure -1", maker<FilmPrintKernel>(), [](State& s) { s.print.exposure = -1; }, down, down,
         down, down, down, down},
        {"print tonal contrast", maker<FilmPrintKernel>(),
         [](State& s) { s.print.tonal_contrast.value = 25; }, any, up, any, any, any, any},
        {"print tonal contrast down", maker<FilmPrintKernel>(),
         [](State& s) { s.print.tonal_contrast.value = -25; }, any, down, any, any, any, any},
        {"print colour density", maker<FilmPrintKernel>(), [](State& s) { s.print.color_density.value = 60; },
         down, any, up, any, any, any},
        {"print colour density down", maker<FilmPrintKernel>(),
         [](State& s) { s.print.color_density.value = -60; }, any, any, down, any, any, any},
        // The picture's blue stays below the limiter's shoulder but for a few texels.
        {"analogue range limiter", maker<FilmPrintKernel>(),
         [](State& s) { s.print.print_film_emulation = true; }, down, down, any, down, down, any},
    };
}

void expect_way(Way way, double before, double after, const char* what) {
    // A fixed part for measures near zero and a relative part for larger ones. With 0.25 before,
    // the tolerance is 0.0001 + 0.00025 = 0.00035, so up needs more than 0.25035.
    const double tolerance = 1e-4 + 1e-3 * std::abs(before);
    switch (way) {
        case Way::up:
            EXPECT_GT(after, before + tolerance) << what;
            break;
        case Way::down:
            EXPECT_LT(after, before - tolerance) << what;
            break;
        case Way::same:
            EXPECT_NEAR(after, before, tolerance) << what;
            break;
        case Way::any:
            break;
    }
}

TEST_F(ColourPassTest, SettingsMoveThePictureTheExpectedWay) {
    const Measures before = measure(test_picture());
    for (const Direction& c : direction_cases()) {
        SCOPED_TRACE(c.name);
        // Each case starts from a default State, so no setting carries over from the one before.
        State state;
        c.set(state);
        const Measures after = measure(run(c.make, state, true));
        expect_way(c.mean, before.mean, after.mean, "mean");
        expect_way(c.contrast, before.contrast, after.contrast, "contrast");
        expect_way(c.chroma, before.chroma, after.chroma, "chroma");
        expect_way(c.red, before.channel[0], after.channel[0], "red");
        expect_way(c.green, before.channel[1], after.channel[1], "green");
        expect_way(c.blue, before.channel[2], after.channel[2], "blue");
    }
}

// A white balance or an exposure-preserving colour head keeps a grey card's luminance.
TEST_F(ColourPassTest, BalancingPassesKeepTheLuminanceOfGrey) {
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<Kernel>(const State&)>>> cases = {
        {"white balance",
         [&](const State& s) {
             return std::make_shared<WBKernel>(q(), s, nullptr, nullptr, false, kLibrary);
         }},
        {"colour head",
         [&](const State& s) {
             return std::make_shared<ColorHeadKernel>(q(), s, nullptr, nullptr, false, kLibrary);
         }},
    };
    // One State serves both cases and carries settings for each pass, all of them away from
    // neutral.
    State state;
    state.input.wb.temperature.value = 70;
    state.input.wb.tint.value = -40;
    state.print.color_head.yellow.value = 30;
    state.print.color_head.cyan.value = -20;
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        auto card = frame(grey_card(0.4f));
        make(state)->process(card, card);
        const std::vector<float> out = contents(card);
        // The three weights add up to 1, so a grey of 0.4 has a luminance of 0.4 and the pass must
        // give the same value back. One texel is enough, as the card is flat.
        EXPECT_NEAR(0.2126f * out[0] + 0.7152f * out[1] + 0.0722f * out[2], 0.4f, 1e-4f);
        // Shows that the colour did shift; a pass that did nothing would also keep the luminance.
        EXPECT_NE(out[0], out[2]);
        EXPECT_EQ(out[3], 1.0f);
    }
}

// Dragging the vignette's centre shows the mask hard and dark, whatever the mask view holds.
TEST_F(ColourPassTest, DraggedVignetteShowsTheMask) {
    // Only the drag flag is set here and the mask view is left at its default; the second state
    // does the reverse.
    State dragged;
    dragged.vignette.position.in_progress = true;
    State masked;
    masked.vignette.mask_view.mode = true;
    // Despite its name this returns the whole frame: index 0 is the red of a corner texel, and
    // other texels can be read from the same result.
    auto corner_of = [&](const State& s) {
        auto card = frame(grey_card(0.5f));
        VignetteKernel(q(), s, nullptr, nullptr, false, kLibrary).process(card, card);
        return contents(card);
    };
    const std::vector<float> a = corner_of(dragged), b = corner_of(masked);
    // At the corner the mask is full: −3 stops.
    EXPECT_NEAR(a[0], 0.5f / 8.0f, 2e-3f);
    const size_t centre = ((kHeight / 2) * kWidth + kWidth / 2) * 4;
    // Dragged: inner 0, so even the centre is touched less than the corner but the outer edge at 0.5 is dark.
    EXPECT_LT(a[centre], 0.5f);
    EXPECT_GT(a[centre], a[0]);
    EXPECT_LT(b[0], 0.5f);
}

// An output blend whose input was never set passes the picture unchanged rather than mixing with
// nothing.
TEST_F(ColourPassTest, OutputBlendWithoutInputPassesThePicture) {
    State state;
    // An opacity of 30 would blend if an input were present, so the result rests on the null input
    // alone.
    state.output.opacity.value = 30;
    auto source = frame(test_picture());
    auto destination = frame(std::vector<float>(source_floats(), 0.0f));
    OutputBlendKernel(q(), state, nullptr, nullptr, nullptr, false, kLibrary).process(source, destination);
    // No tolerance here, unlike the neutral cases: the floats must come through equal.
    EXPECT_EQ(contents(destination), test_picture());
}

// Not-a-number and infinite pixels stay confined to themselves and never crash a pass.
TEST_F(ColourPassTest, NonFinitePixelsStayWhereTheyAre) {
    State state;
    // Settings that give each of the three passes some work, so that the non-finite values go
    // through their arithmetic.
    state.print.exposure = 0.5f;
    state.print.color_head.yellow.value = 20;
    state.film_compression.impact.value = 100;
    std::vector<float> picture = grey_card(0.25f);
    // Index 0 is the red of texel 0, 5 the green of texel 1 and 10 the blue of texel 2, so each
    // non-finite value has a texel and a channel to itself.
    picture[0] = std::nanf("");
    picture[5] = INFINITY;
    picture[10] = -INFINITY;
    for (const PassMaker& make :
         {maker<FilmPrintKernel>(), maker<ColorHeadKernel>(), maker<FilmCompression>()}) {
        auto card = frame(picture);
        make(q(), state, nullptr)->process(card, card);
        const std::vector<float> out = contents(card);
        // Texel 3 starts at index 12 and is the first with finite input. The three before it are
        // left out, as no particular result is asked of them.
        for (size_t i = 12; i < out.size(); ++i) ASSERT_TRUE(std::isfinite(out[i])) << i;
    }
}

}  // namespace
