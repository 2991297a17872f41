#include "processing/film.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/dispatch_log.h"
#include "gpu/gpu_fixture.h"
#include "gpu/passes/pass_kernel.h"
#include "mtl/command.h"
#include "mtl/device.h"
#include "state/defaults.h"

using namespace tamsolen;

namespace {

const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;

// A state in which no page exists.
State no_pages() {
    State s;
    s.input.present = false;
    s.input.camera.present = false;
    s.input.ca_reduction.present = false;
    s.film.present = false;
    s.film_compression.present = false;
    s.expand.present = false;
    s.print.present = false;
    s.print.print_media.present = false;
    s.print.color_head.present = false;
    s.grain.present = false;
    s.halation.present = false;
    s.bloom.present = false;
    s.vignette.present = false;
    s.output.present = false;
    s.output.false_colors.present = false;
    return s;
}

// Every look switch off.
State look_off(State s) {
    s.input.ca_reduction.enabled = false;
    s.expand.enabled = false;
    s.print.enabled = false;
    s.print.color_head.enabled = false;
    s.film.enabled = false;
    s.grain.enabled = false;
    s.bloom.enabled = false;
    s.halation.enabled = false;
    s.vignette.enabled = false;
    s.film_breath.enabled = false;
    return s;
}

struct FilmTest : test::QueueFixture {
    std::shared_ptr<TextureHolder> frame(const std::vector<float>& pixels, size_t width,
                                         size_t height) const {
        TextureDesc d;
        d.width = width;
        d.height = height;
        return d.make(q(), pixels.empty() ? nullptr : pixels.data());
    }
};

TEST_F(FilmTest, WithoutPagesTheOutputIsTheSource) {
    std::vector<float> pixels;
    for (int i = 0; i < 13 * 7; ++i) pixels.insert(pixels.end(), {i * 0.01f, 1.0f - i * 0.01f, 0.5f, 1.0f});
    auto source = frame(pixels, 13, 7);
    auto destination = frame({}, 13, 7);

    processor::Film film(q(), no_pages(), false, nullptr, nullptr, {}, false, kLibrary);
    EXPECT_EQ(film.get_name(), "Film Filter");
    EXPECT_EQ(film.base->get_name(), "Base Filter");
    EXPECT_EQ(film.post->get_name(), "Post Filter");
    EXPECT_FALSE(film.base->input_transform);
    film.set_source(source);
    film.set_destination(destination);
    film.process();

    std::vector<float> out;
    ASSERT_FALSE(destination->get_contents(out));
    EXPECT_EQ(out, pixels);
}

TEST_F(FilmTest, TheColourSpaceTransformsRunOnlyWhileAPageOfTheLookIsOn) {
    State s = look_off(no_pages());
    s.input.present = true;
    s.input.camera.present = true;

    processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    ASSERT_TRUE(film.base->input_transform);
    ASSERT_TRUE(film.base->output_transform);
    EXPECT_EQ(film.base->input_transform->get_direction(), TSLN_FromStream);
    EXPECT_EQ(film.base->output_transform->get_direction(), TSLN_ToStream);
    EXPECT_FALSE(film.base->is_enable(film.base->input_transform));
    EXPECT_FALSE(film.base->is_enable(film.base->output_transform));

    struct Case {
        bool input_active, output_active;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        State on = s;
        on.film_breath.enabled = true;
        on.input.space_active = c.input_active;
        on.output.space_active = c.output_active;
        film.update_state(on);
        EXPECT_EQ(film.base->is_enable(film.base->input_transform), c.input_active);
        EXPECT_EQ(film.base->is_enable(film.base->output_transform), c.output_active);
    }
}

// Every post chain holds the clipping indication, whose record every state has; it runs only while
// its switch is on, with the levels of the state.
TEST_F(FilmTest, EveryPostChainHoldsTheClippingIndication) {
    processor::Film film(q(), no_pages(), false, nullptr, nullptr, {}, false, kLibrary);
    const auto& post = *film.post;
    ASSERT_TRUE(post.clipping_colors_kernel);
    EXPECT_FALSE(post.false_colors_kernel);
    EXPECT_FALSE(post.input_transform);
    EXPECT_FALSE(post.is_enable(post.clipping_colors_kernel));

    ClippingColorsKernel fresh(q(), nullptr, nullptr, false, kLibrary);
    EXPECT_EQ(fresh.get_options().low, 0.0f);
    EXPECT_EQ(fresh.get_options().high, 1.0f);
    EXPECT_EQ(post.clipping_colors_kernel->get_options().low, 5.0f / 255.0f);
    EXPECT_EQ(post.clipping_colors_kernel->get_options().high, 250.0f / 255.0f);
    EXPECT_EQ(post.clipping_colors_kernel->get_options().low, 0.019607844f);
    EXPECT_EQ(post.clipping_colors_kernel->get_options().high, 0.98039216f);

    State on = no_pages();
    on.output.clipping_colors.enabled = true;
    film.update_state(on);
    EXPECT_TRUE(post.is_enable(post.clipping_colors_kernel));
}

// The monitoring passes join after the output blend and the gate weave; with the camera part of the
// input page they run between the two transforms, which the clipping switch has the last word on.
TEST_F(FilmTest, MonitoringPassesRunBetweenTheTransformsAtTheEndOfThePostChain) {
    State s = no_pages();
    s.output.present = true;
    s.gate_weave.present = true;
    s.output.false_colors.present = true;
    s.input.present = true;
    s.input.camera.present = true;
    processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    const auto& post = *film.post;
    ASSERT_TRUE(post.false_colors_kernel && post.clipping_colors_kernel && post.input_transform &&
                post.output_transform);
    EXPECT_EQ(post.get_index_of(post.output_blend_kernel), 0);
    EXPECT_EQ(post.get_index_of(post.gate_weave_kernel), 1);
    EXPECT_EQ(post.get_index_of(post.input_transform), 2);
    EXPECT_EQ(post.get_index_of(post.false_colors_kernel), 3);
    EXPECT_EQ(post.get_index_of(post.clipping_colors_kernel), 4);
    EXPECT_EQ(post.get_index_of(post.output_transform), 5);
    EXPECT_EQ(post.input_transform->get_direction(), TSLN_FromStream);
    EXPECT_EQ(post.output_transform->get_direction(), TSLN_ToStream);
    EXPECT_TRUE(post.false_colors_kernel->get_scale_enabled());

    struct Case {
        const char* name;
        bool false_colors, clipping;
        bool transforms;
    };
    for (const Case c :
         {Case{"both off", false, false, false}, Case{"false colours only", true, false, false},
          Case{"clipping only", false, true, true}, Case{"both on", true, true, true}}) {
        SCOPED_TRACE(c.name);
        State u = s;
        u.output.false_colors.enabled = c.false_colors;
        u.output.clipping_colors.enabled = c.clipping;
        film.update_state(u);
        EXPECT_EQ(post.is_enable(post.false_colors_kernel), c.false_colors);
        EXPECT_EQ(post.is_enable(post.clipping_colors_kernel), c.clipping);
        EXPECT_EQ(post.is_enable(post.input_transform), c.transforms);
        EXPECT_EQ(post.is_enable(post.output_transform), c.transforms);
    }
    State u = s;
    u.output.false_colors.scale_enabled = false;
    film.update_state(u);
    EXPECT_FALSE(post.false_colors_kernel->get_scale_enabled());
}

// A whole film with false colours on gives every texel of a grey frame its zone's colour, legends
// aside (they lie at the frame's left edge).
TEST_F(FilmTest, FalseColoursReachTheFilmsOutput) {
    State s = look_off(no_pages());
    s.output.false_colors.present = true;
    s.output.false_colors.enabled = true;
    std::vector<float> pixels;
    for (int i = 0; i < 64 * 36; ++i) pixels.insert(pixels.end(), {0.5f, 0.5f, 0.5f, 1.0f});
    auto source = frame(pixels, 64, 36);
    auto destination = frame({}, 64, 36);
    processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    film.set_source(source);
    film.set_destination(destination);
    film.process();
    std::vector<float> out;
    ASSERT_FALSE(destination->get_contents(out));
    const auto& mid = Defaults::false_color_map[8];
    const float* far_right = &out[(18 * 64 + 60) * 4];
    EXPECT_EQ(far_right[0], mid[0]);
    EXPECT_EQ(far_right[1], mid[1]);
    EXPECT_EQ(far_right[2], mid[2]);
}

// The last pass that runs writes the film's destination, whether the weave follows the look or not:
// no copy of the finished frame out of the chain's intermediate texture, and the same frame as the
// look written anywhere else.
TEST_F(FilmTest, TheLastPassThatRunsWritesTheDestinationWithoutACopy) {
    State s = look_off(no_pages());
    s.film_breath.present = s.film_breath.enabled = true;
    s.print.color_head.yellow.value = 0.3f;
    s.gate_weave.present = true;
    std::vector<float> pixels;
    for (int i = 0; i < 32 * 18; ++i)
        pixels.insert(pixels.end(), {i * 0.001f, 0.4f, 1.0f - i * 0.001f, 1.0f});
    auto source = frame(pixels, 32, 18);

    struct Case {
        const char* name;
        bool weave;
        const char* last;
    };
    for (const Case c :
         {Case{"weave off", false, "kernel_film_saturation"}, Case{"weave on", true, "kernel_gate_weave"}}) {
        SCOPED_TRACE(c.name);
        s.gate_weave.enabled = c.weave;
        auto destination = frame({}, 32, 18);
        processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
        film.set_source(source);
        film.set_destination(destination);
        test::DispatchLog log(q());
        film.process();

        const auto dispatches = log.dispatches();
        ASSERT_FALSE(dispatches.empty());
        for (const auto& d : dispatches) EXPECT_NE(d.function, PassKernel::kKernelName);
        EXPECT_EQ(dispatches.back().function, c.last);
        EXPECT_EQ(dispatches.back().texture(1).texture, destination->get_memory());

        if (c.weave) continue;
        // The look alone, into a texture of its own.
        auto elsewhere = frame({}, 32, 18);
        film.base->process(source, elsewhere, true);
        std::vector<float> out, expected;
        ASSERT_FALSE(destination->get_contents(out));
        ASSERT_FALSE(elsewhere->get_contents(expected));
        EXPECT_NE(out, pixels);
        EXPECT_EQ(out, expected);
    }
}

// The shipped chain, a little off neutral: film breath's print, colour head and saturation, then
// the gate weave when it is on.
State shipped_chain(bool weave) {
    State s = look_off(no_pages());
    s.film_breath.present = s.film_breath.enabled = true;
    s.print.present = true;
    s.print.exposure = 0.1f;
    s.print.color_head.yellow.value = 0.3f;
    s.print.saturation.value = 80;
    s.gate_weave.present = true;
    s.gate_weave.enabled = weave;
    s.gate_weave.translate_x = 1.5f;
    s.gate_weave.angle = 0.2f;
    return s;
}

std::vector<float> ramp(size_t width, size_t height) {
    std::vector<float> pixels;
    for (size_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {float(i % 97) * 0.01f, 0.4f, 1.0f - float(i % 89) * 0.01f, 1.0f});
    return pixels;
}

std::vector<float> contents(const std::shared_ptr<TextureHolder>& texture) {
    std::vector<float> out;
    EXPECT_FALSE(texture->get_contents(out));
    return out;
}

// With a writable source the shipped chain's look runs in place in it and the weave reads it from
// there into the destination; without the weave the frame stays in the source and no destination
// is written. Either way no copy, no frame of the chain's own, and the frame of the chain that may
// not write its source, bit for bit.
TEST_F(FilmTest, AWritableSourceTakesTheLookInPlaceAndGivesTheSameFrame) {
    constexpr size_t kW = 32, kH = 18;
    const std::vector<float> pixels = ramp(kW, kH);
    for (const bool weave : {false, true}) {
        SCOPED_TRACE(weave ? "weave on" : "weave off");
        processor::Film film(q(), shipped_chain(weave), false, nullptr, nullptr, {}, false, kLibrary);
        auto kept = frame(pixels, kW, kH);
        auto expected = frame({}, kW, kH);
        film.process(kept, expected);
        EXPECT_EQ(contents(kept), pixels);
        EXPECT_FALSE(film.finishes_in_source());

        auto source = frame(pixels, kW, kH);
        auto destination = frame({}, kW, kH);
        film.set_source(source);
        film.set_destination(destination);
        film.set_source_writable(true);
        EXPECT_TRUE(film.works_in_source());
        EXPECT_EQ(film.finishes_in_source(), !weave);
        EXPECT_EQ(film.get_result(), weave ? destination : source);
        test::DispatchLog log(q());
        film.process();

        const auto dispatches = log.dispatches();
        ASSERT_FALSE(dispatches.empty());
        for (const auto& d : dispatches) {
            SCOPED_TRACE(d.function);
            EXPECT_NE(d.function, PassKernel::kKernelName);
            for (const auto& bound : d.textures) {
                if (bound.width == kW && bound.height == kH) {
                    EXPECT_TRUE(bound.texture == source->get_memory() ||
                                bound.texture == destination->get_memory());
                }
            }
        }
        EXPECT_EQ(dispatches.back().function, weave ? "kernel_gate_weave" : "kernel_film_saturation");
        EXPECT_EQ(dispatches.back().texture(0).texture, source->get_memory());
        EXPECT_EQ(dispatches.back().texture(1).texture,
                  weave ? destination->get_memory() : source->get_memory());
        EXPECT_EQ(contents(film.get_result()), contents(expected));
        EXPECT_NE(contents(film.get_result()), pixels);
    }
}

// A chain that needs its source as it came keeps it, writable or not: the output blend mixes the
// finished frame with the unprocessed one, and the passes that read around their texels work from
// it. The frame is the one of the chain that may not write its source.
TEST_F(FilmTest, AWritableSourceIsKeptWhereTheChainReadsItAgain) {
    constexpr size_t kW = 48, kH = 27;
    const std::vector<float> pixels = ramp(kW, kH);
    struct Case {
        const char* name;
        void (*change)(State&);
        bool same_frame;  // false where the pass draws random numbers
    };
    for (const Case c : {
             Case{"output blend",
                  [](State& s) {
                      s.output.present = true;
                      s.output.opacity.value = 40;
                  },
                  true},
             Case{"halation", [](State& s) { s.halation.present = s.halation.enabled = true; }, true},
             Case{"bloom", [](State& s) { s.bloom.present = s.bloom.enabled = true; }, true},
             Case{"analogue grain",
                  [](State& s) {
                      s.grain.present = s.grain.enabled = true;
                      s.grain.type = 0;
                  },
                  false},
             Case{"digital grain",
                  [](State& s) {
                      s.grain.present = s.grain.enabled = true;
                      s.grain.type = 1;
                  },
                  false},
         }) {
        for (const bool weave : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (weave ? ", weave on" : ", weave off"));
            State s = shipped_chain(weave);
            c.change(s);
            processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
            auto expected = frame({}, kW, kH);
            film.process(frame(pixels, kW, kH), expected);

            auto source = frame(pixels, kW, kH);
            auto destination = frame({}, kW, kH);
            film.set_source(source);
            film.set_destination(destination);
            film.set_source_writable(true);
            EXPECT_FALSE(film.works_in_source());
            EXPECT_FALSE(film.finishes_in_source());
            film.process();
            EXPECT_EQ(contents(source), pixels);
            EXPECT_EQ(film.get_result(), destination);
            if (c.same_frame) {
                EXPECT_EQ(contents(destination), contents(expected));
            }
        }
    }
}

// Without the look nothing copies the frame on the way: a chain that runs nothing leaves a writable
// source as the result and copies another source once; the weave alone reads the source itself.
TEST_F(FilmTest, WithoutTheLookTheFrameIsNotCopiedOnTheWay) {
    constexpr size_t kW = 16, kH = 9;
    const std::vector<float> pixels = ramp(kW, kH);
    struct Case {
        const char* name;
        bool weave, writable;
        std::vector<std::string> functions;
    };
    for (const Case& c : {Case{"nothing, writable", false, true, {}},
                          Case{"nothing", false, false, {PassKernel::kKernelName}},
                          Case{"weave alone, writable", true, true, {"kernel_gate_weave"}},
                          Case{"weave alone", true, false, {"kernel_gate_weave"}}}) {
        SCOPED_TRACE(c.name);
        State s = look_off(no_pages());
        s.gate_weave.present = true;
        s.gate_weave.enabled = c.weave;
        processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
        auto source = frame(pixels, kW, kH);
        auto destination = frame({}, kW, kH);
        film.set_source(source);
        film.set_destination(destination);
        film.set_source_writable(c.writable);
        test::DispatchLog log(q());
        film.process();
        EXPECT_EQ(log.functions(), c.functions);
        EXPECT_EQ(film.get_result(), c.writable && !c.weave ? source : destination);
        EXPECT_EQ(contents(source), pixels);
        if (!c.weave) {
            EXPECT_EQ(contents(film.get_result()), pixels);
        }
    }
}

// A kept chain serves states that differ only in what the animation moves; any other change needs a
// chain built from the new state.
TEST_F(FilmTest, AChainServesTheStatesTheAnimationMovesItTo) {
    const State built = shipped_chain(true);
    struct Case {
        const char* name;
        void (*change)(State&);
        bool serves;
    };
    for (const Case c : {
             Case{"the same state", [](State&) {}, true},
             Case{"print exposure", [](State& s) { s.print.exposure = -0.2f; }, true},
             Case{"tonal contrast", [](State& s) { s.print.tonal_contrast.value = 0.3f; }, true},
             Case{"colour head", [](State& s) { s.print.color_head.magenta.value = -0.4f; }, true},
             Case{"weave motion",
                  [](State& s) {
                      s.gate_weave.translate_x = -2.0f;
                      s.gate_weave.translate_y = 1.0f;
                      s.gate_weave.angle = -0.1f;
                      s.gate_weave.scale = 1.01f;
                  },
                  true},
             Case{"print saturation", [](State& s) { s.print.saturation.value = 120; }, false},
             Case{"weave switched off", [](State& s) { s.gate_weave.enabled = false; }, false},
             Case{"breath switched off", [](State& s) { s.film_breath.enabled = false; }, false},
             Case{"a page present", [](State& s) { s.vignette.present = true; }, false},
         }) {
        SCOPED_TRACE(c.name);
        State next = built;
        c.change(next);
        EXPECT_EQ(processor::serves(built, next), c.serves);
    }
}

// The kept chain comes back for a state it serves, brought to that state: the frame of a chain built
// from it, bit for bit, the weave's new motion included. Between renders it holds no frame; another
// queue, a state it does not serve or a failed run make a new chain, and a chain whose passes keep
// frames of their own is not kept.
TEST_F(FilmTest, AKeptChainComesBackForTheStatesItServes) {
    constexpr size_t kW = 32, kH = 18;
    const std::vector<float> pixels = ramp(kW, kH);
    processor::KeptFilm kept(kLibrary);
    auto run = [&](processor::Film& film) {
        auto source = frame(pixels, kW, kH);
        film.set_source(source);
        film.set_source_writable(true);
        film.set_destination(frame({}, kW, kH));
        film.process();
        return contents(film.get_result());
    };

    const State first = shipped_chain(true);
    const std::shared_ptr<processor::Film> chain = kept.take(q(), first);
    run(*chain);
    EXPECT_FALSE(kept.holds());
    kept.give_back(chain, false);
    EXPECT_TRUE(kept.holds());
    // It holds no frame.
    EXPECT_FALSE(chain->get_source());
    EXPECT_FALSE(chain->get_destination());
    EXPECT_FALSE(chain->base->film_print_kernel->get_source());
    EXPECT_FALSE(chain->post->gate_weave_kernel->get_destination());

    State moved = first;
    moved.print.exposure = -0.3f;
    moved.print.color_head.cyan.value = 0.5f;
    moved.gate_weave.translate_x = -3.0f;
    moved.gate_weave.angle = 0.4f;
    const std::shared_ptr<processor::Film> again = kept.take(q(), moved);
    EXPECT_EQ(again, chain);
    processor::Film fresh(q(), moved, false, nullptr, nullptr, {}, false, kLibrary);
    EXPECT_EQ(run(*again), run(fresh));
    kept.give_back(again, false);

    State other = moved;
    other.print.saturation.value = 150;
    const std::shared_ptr<processor::Film> rebuilt = kept.take(q(), other);
    EXPECT_NE(rebuilt, chain);
    kept.give_back(rebuilt, false);

    const auto queue = mtl::adopt(device->newCommandQueue());
    const std::shared_ptr<processor::Film> elsewhere = kept.take(queue.get(), other);
    EXPECT_NE(elsewhere, rebuilt);
    EXPECT_EQ(elsewhere->get_command_queue(), queue.get());
    kept.give_back(elsewhere, true);
    EXPECT_FALSE(kept.holds());

    State halation = other;
    halation.halation.present = halation.halation.enabled = true;
    const std::shared_ptr<processor::Film> glowing = kept.take(q(), halation);
    run(*glowing);
    kept.give_back(glowing, false);
    EXPECT_FALSE(kept.holds());
}

}  // namespace
