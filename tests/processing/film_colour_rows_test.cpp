// The colour passes and the film print in the film chain: which passes a state's pages give the
// chain and when each runs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "processing/film.h"
#include "tests/processing/picture.h"

using namespace tamsolen;
using namespace tamsolen::test;

namespace {

// What the shipped masks make present: the print page brought by film breath, and gate weave.
State shipped() {
    // A page's present flag decides whether its pass is built with the chain, while enabled
    // switches a built pass on and off later. Pages not named here keep their defaults.
    State s;
    s.input.present = s.input.camera.present = s.input.ca_reduction.present = false;
    s.film.present = s.film_compression.present = s.expand.present = false;
    s.print.print_media.present = false;
    s.grain.present = s.halation.present = s.bloom.present = s.vignette.present = false;
    s.output.present = s.output.false_colors.present = false;
    s.film_breath.present = s.gate_weave.present = true;
    return s;
}

struct FilmColourRows : PictureFixture {};

TEST_F(FilmColourRows, ShippedPagesGiveThePrintTheHeadAndTheSaturation) {
    State s = shipped();
    processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    const processor::Base& base = *film.base;
    // A kernel pointer says just that the pass exists. Whether it runs is a separate question, put
    // to is_enable() below.
    EXPECT_TRUE(base.film_print_kernel && base.color_head_kernel && base.film_saturation_kernel);
    EXPECT_FALSE(base.camera_exposure_kernel || base.film_compression_kernel || base.wb_kernel ||
                 base.vignette_kernel || base.film_expand_kernel);
    EXPECT_FALSE(film.post->output_blend_kernel);
    // The head is added off and switched by its own flag or film breath.
    EXPECT_FALSE(base.is_enable(base.color_head_kernel));
    s.film_breath.enabled = true;
    // The print is switched off so that film breath alone has to keep the three passes running.
    s.print.enabled = false;
    film.update_state(s);
    EXPECT_TRUE(base.is_enable(base.film_print_kernel));
    EXPECT_TRUE(base.is_enable(base.color_head_kernel));
    EXPECT_TRUE(base.is_enable(base.film_saturation_kernel));
    // With both the print and film breath off, nothing asks for these passes any more. They stay
    // in the chain, disabled.
    s.film_breath.enabled = false;
    film.update_state(s);
    EXPECT_FALSE(base.is_enable(base.film_print_kernel));
    EXPECT_FALSE(base.is_enable(base.color_head_kernel));
    EXPECT_FALSE(base.is_enable(base.film_saturation_kernel));
}

// One row ties a page's switch to the pass it must drive. The members are plain function pointers,
// so the lambdas in the table can capture nothing and must return exactly these types.
struct SwitchCase {
    const char* name;
    void (*on)(State&);
    std::shared_ptr<Kernel> (*pass)(const processor::Base&);
};

TEST_F(FilmColourRows, EachPassFollowsItsPage) {
    const SwitchCase cases[] = {
        {"film compression", [](State& s) { s.film_compression.enabled = true; },
         [](const processor::Base& b) -> std::shared_ptr<Kernel> { return b.film_compression_kernel; }},
        {"camera exposure", [](State& s) { s.input.enabled = true; },
         [](const processor::Base& b) -> std::shared_ptr<Kernel> { return b.camera_exposure_kernel; }},
        {"white balance", [](State& s) { s.input.enabled = true; },
         [](const processor::Base& b) -> std::shared_ptr<Kernel> { return b.wb_kernel; }},
        {"vignette", [](State& s) { s.vignette.enabled = true; },
         [](const processor::Base& b) -> std::shared_ptr<Kernel> { return b.vignette_kernel; }},
        {"film expand", [](State& s) { s.expand.enabled = true; },
         [](const processor::Base& b) -> std::shared_ptr<Kernel> { return b.film_expand_kernel; }},
        {"colour head", [](State& s) { s.print.color_head.enabled = true; },
         [](const processor::Base& b) -> std::shared_ptr<Kernel> { return b.color_head_kernel; }},
        {"print", [](State& s) { s.print.enabled = true; },
         [](const processor::Base& b) -> std::shared_ptr<Kernel> { return b.film_print_kernel; }},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state and a fresh film for each row, so a page switched on in one row cannot
        // affect the next.
        State off;  // every page present
        off.film_compression.enabled = off.input.enabled = off.vignette.enabled = off.expand.enabled = false;
        off.print.enabled = off.print.color_head.enabled = false;
        processor::Film film(q(), off, false, nullptr, nullptr, {}, false, kLibrary);
        // Asserted first, because the checks below are about a pass that exists: it has to be
        // built while its page is off, or update_state would have nothing to switch on.
        ASSERT_TRUE(c.pass(*film.base));
        EXPECT_FALSE(film.base->is_enable(c.pass(*film.base)));
        // Differs from off in one page. Camera exposure and white balance share the input page, so
        // those two rows flip the same flag.
        State on = off;
        c.on(on);
        film.update_state(on);
        EXPECT_TRUE(film.base->is_enable(c.pass(*film.base)));
    }
}

// The output blend mixes with the frame the film was given, whatever the chain did before it.
TEST_F(FilmColourRows, OutputBlendMixesWithTheFilmsSource) {
    State s = shipped();
    s.output.present = true;
    // Opacity is a percentage: 0 gives back the source alone and 100 the processed picture alone.
    s.output.opacity.value = 0;
    s.print.exposure = 1;  // the print doubles the light, the blend gives the frame back
    auto source = frame(grey_card(0.2f));
    auto destination = frame(grey_card(0));
    processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    film.set_source(source);
    film.set_destination(destination);
    film.process();
    // The loop runs over all four channels. A value of exactly 1 is taken to be alpha and passes;
    // anything else must be within one 16-bit step of the card's 0.2.
    for (float v : contents(destination)) ASSERT_NEAR(v, v == 1.0f ? 1.0f : 0.2f, kSixteenBitStep);
    s.output.opacity.value = 100;
    // A new film is built from the changed state, so the result does not depend on update_state.
    processor::Film full(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    full.set_source(source);
    full.set_destination(destination);
    full.process();
    // Doubling the light multiplies the encoded value by 2^(1/2.2), about 1.370, so 0.2 becomes
    // about 0.274.
    const float one_stop_up = 0.2f * std::exp2(1.0f / 2.2f);  // on the working space's 2.2 encoding
    // One percent is about 0.003 here, far less than the 0.074 between a printed and an untouched
    // card, so a print that did not run would fail.
    EXPECT_NEAR(contents(destination)[0], one_stop_up, one_stop_up * 0.01f);
}

}  // namespace
