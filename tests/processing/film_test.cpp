#include "processing/film.h"

#include <gtest/gtest.h>

#include <vector>

#include "gpu/gpu_fixture.h"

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

}  // namespace
