// The chromatic-aberration reduction: the analysis size, the values the state gives its blur, mask and
// window average, the dispatches it runs in order, and what it does to flat frames, neutral edges and
// edges with a red/cyan fringe, in place and out of place, as a pass and as a row of the film chain.
#include "processing/passes/ca_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gpu/dispatch_log.h"
#include "gpu/gpu_fixture.h"
#include "gpu/installed_library.h"
#include "gpu/passes/convolution.h"
#include "gpu/passes/pass_kernel.h"
#include "processing/film.h"

using namespace tamsolen;
using test::constant_frame;
using test::floats_of;
using test::frame_desc;

namespace {

const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The height limit `basic_size` defaults to 720, above the height of the small frames used here,
// so they are analysed at full size unless a test passes a smaller one.
State reduction_state(float amount = 50, float details = 50, float basic_size = 720) {
    State s;
    s.input.ca_reduction.enabled = true;
    s.input.ca_reduction.amount.value = amount;
    s.input.ca_reduction.details.value = details;
    s.input.ca_reduction.basic_size = basic_size;
    return s;
}

// Rec. 709 weights; they add up to 1, so a neutral texel's luminance equals its channel value.
float luminance(const float* p) {
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
}
// Zero for a neutral texel; a fringe texel of (0.8, 0.05, 0.05) gives 0.75.
float chroma(const float* p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
}

// A dark frame with a bright bar across it from column `left` to `right` − 1. With `fringe`, the
// red channel is shifted two columns to the left, as lateral chromatic aberration does: red
// texels before the bar, cyan ones at its end.
std::vector<float> bar_frame(size_t width, size_t height, size_t left, size_t right, bool fringe) {
    const float dark = 0.05f, bright = 0.8f;
    auto in_bar = [&](long x) { return x >= long(left) && x < long(right); };
    std::vector<float> v;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const float g = in_bar(long(x)) ? bright : dark;
            // Looking two columns ahead moves red to the left: for a bar from 40 to 70 red is
            // bright in columns 38 to 67, so 38 and 39 are red and 68 and 69 cyan. Blue follows
            // green.
            const float r = in_bar(long(x) + (fringe ? 2 : 0)) ? bright : dark;
            v.insert(v.end(), {r, g, g, 1.0f});
        }
    return v;
}

struct CATest : test::QueueFixture {
    // `pixels` holds 32-bit floats, four per texel, so it goes with the default format; without it
    // the texture is made from a null pointer and its contents must not be relied on.
    std::shared_ptr<TextureHolder> frame(size_t width, size_t height, const std::vector<float>& pixels = {},
                                         TextureDesc::PixelFormat format = TextureDesc::rgba32float) const {
        return frame_desc(width, height, format).make(q(), pixels.empty() ? nullptr : pixels.data());
    }
    // A frame of `format` holding `pixels` (16-bit frames are filled through a pass-through copy).
    std::shared_ptr<TextureHolder> frame_of(size_t width, size_t height, const std::vector<float>& pixels,
                                            TextureDesc::PixelFormat format) const {
        auto full = frame(width, height, pixels);
        if (format == TextureDesc::rgba32float) return full;
        auto converted = frame(width, height, {}, format);
        PassKernel(q(), full, converted, false, kLibrary).process();
        return converted;
    }
    // Reads a frame back as floats; another format first goes through a copy into a 32-bit
    // texture, the reverse of frame_of.
    std::vector<float> contents(const std::shared_ptr<TextureHolder>& t) const {
        if (t->get_pixel_format() == TextureDesc::rgba32float) return floats_of(t);
        auto full = frame(t->get_width(), t->get_height());
        PassKernel(q(), t, full, false, kLibrary).process();
        return floats_of(full);
    }
    // The pixels as a frame of `format` holds them.
    std::vector<float> stored(size_t width, size_t height, const std::vector<float>& pixels,
                              TextureDesc::PixelFormat format) const {
        // Expected values take the same round trip as the result, because 0.8 or 0.05 has no exact
        // half-float form and a 16-bit frame would never equal the raw pixels.
        return contents(frame_of(width, height, pixels, format));
    }
    // The frame as the pass leaves it, out of place or in place.
    std::vector<float> reduced(const State& state, size_t width, size_t height,
                               const std::vector<float>& pixels, bool in_place = false,
                               TextureDesc::PixelFormat format = TextureDesc::rgba32float) const {
        auto source = frame_of(width, height, pixels, format);
        // In place means one and the same texture on both sides, so the pass writes over the
        // picture it reads.
        auto destination = in_place ? source : frame(width, height, {}, format);
        CAReductionKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
        pass.process(source, destination);
        return contents(destination);
    }
};

// ---------------------------------------------------------------------------------------------
// What the state asks of the analysis

TEST_F(CATest, TheAnalysisIsTheSourceReducedToTheBasicHeight) {
    struct Case {
        const char* name;
        size_t width, height;
        float basic_size;
        size_t analysis_width, analysis_height;
    };
    // Taller sources shrink to `basic_size` with the width in proportion, 3840 × 720/2160 = 1280,
    // and shorter ones are not enlarged. Zero, NaN and infinity are replaced by 1080, giving 3840
    // × 1080/2160 = 1920. Neither side drops below one texel: at 0.5 the width would be 1920 ×
    // 0.5/1080 ≈ 0.9.
    const Case cases[] = {
        {"as tall as the basic size", 1280, 720, 720, 1280, 720},
        {"smaller", 640, 360, 720, 640, 360},
        {"HD", 1920, 1080, 720, 1280, 720},
        {"UHD", 3840, 2160, 720, 1280, 720},
        {"a basic size of 0 falls back to 1080", 3840, 2160, 0, 1920, 1080},
        {"not a number falls back too", 3840, 2160, kNaN, 1920, 1080},
        {"so does an infinite one", 3840, 2160, kInf, 1920, 1080},
        {"a tiny basic size leaves one texel", 1920, 1080, 0.5f, 1, 1},
        {"a sliver keeps a column", 3, 2000, 720, 1, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = frame(c.width, c.height);
        CAReductionKernel pass(q(), reduction_state(50, 50, c.basic_size), source, nullptr, false, kLibrary);
        const TextureDesc desc = pass.make_resample_desc();
        EXPECT_EQ(desc.width, c.analysis_width);
        EXPECT_EQ(desc.height, c.analysis_height);
        EXPECT_EQ(desc.pixel_format, TextureDesc::rgba32float);
        ASSERT_TRUE(pass.get_resampled_source()) << "the constructor makes the analysis textures";
        EXPECT_EQ(pass.get_resampled_source()->get_width(), c.analysis_width);
    }

    // Without a source there is nothing to size the analysis by: the description keeps zero width
    // and height, and both texture calls leave the textures empty instead of failing.
    CAReductionKernel no_source(q(), reduction_state(), nullptr, nullptr, false, kLibrary);
    const TextureDesc empty = no_source.make_resample_desc();
    EXPECT_EQ(empty.width, 0u);
    EXPECT_EQ(empty.height, 0u);
    EXPECT_EQ(empty.depth, 1u);
    EXPECT_EQ(empty.type, TextureDesc::i2d);
    EXPECT_EQ(empty.pixel_format, TextureDesc::rgba32float);
    EXPECT_EQ(empty.mem_flags, MemoryDesc::read_write);
    EXPECT_FALSE(no_source.make_resample_texture());
    no_source.alloc_textures();
    EXPECT_FALSE(no_source.get_resampled_source());
}

TEST_F(CATest, DegenerateSourcesAreAnalysedAtOneTexelWithoutFailing) {
    // Both sizes are positive and finite, so they do not fall back to 1080 but shrink the analysis
    // to its one-texel minimum; at 0.5 the 64 × 36 frame would be about 0.9 × 0.5.
    for (float basic_size : {0.5f, 1e-30f}) {
        SCOPED_TRACE(basic_size);
        const auto pixels = bar_frame(64, 36, 20, 40, true);
        const auto out = reduced(reduction_state(100, 50, basic_size), 64, 36, pixels);
        ASSERT_EQ(out.size(), pixels.size());
        for (float v : out) ASSERT_TRUE(std::isfinite(v));
    }
}

TEST_F(CATest, DetailsAndAmountGiveTheBlurRadiusOverlayValuesAndWindow) {
    struct Case {
        const char* name;
        float amount, details;
        float radius, overlay_amount, overlay_reach;
        size_t window;
    };
    // Radius is details × 0.06, reach is details × 0.015 and the overlay amount is amount / 100,
    // so 50 and 50 give 3, 0.75 and 0.5. The radius is held at 0 or above, the reach is not:
    // details of −10 still give −0.15, and NaN passes into the reach while the radius becomes 0.
    // The window is at least 1 and at most 64, the longer side of the analysis picture.
    const Case cases[] = {
        {"no detail", 50, 0, 0, 0.5f, 0, 1},
        {"the defaults", 50, 50, 3, 0.5f, 0.75f, 3},
        {"full detail", 100, 100, 6, 1, 1.5f, 4},
        {"below the range the radius clamps to 0", 0, -10, 0, 0, -0.15f, 1},
        {"not a number", 50, kNaN, 0, 0.5f, kNaN, 1},
        {"far above the range the window stops at the picture", 50, 1e6f, 6e4f, 0.5f, 1.5e4f, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = frame(64, 36);
        CAReductionKernel pass(q(), reduction_state(c.amount, c.details, 720), source, nullptr, false,
                               kLibrary);
        EXPECT_NEAR(pass.get_blur_radius(), c.radius, 1e-4f);
        EXPECT_NEAR(pass.get_overlay_amount(), c.overlay_amount, 1e-6f);
        if (std::isnan(c.overlay_reach))
            EXPECT_TRUE(std::isnan(pass.get_overlay_reach()));
        else
            EXPECT_NEAR(pass.get_overlay_reach(), c.overlay_reach, 1e-3f);
        EXPECT_EQ(pass.get_saturation_average_size(), c.window);
    }
}

// ---------------------------------------------------------------------------------------------
// The dispatches

TEST_F(CATest, DispatchesTheAnalysisThenTheCorrectionInOrder) {
    const size_t width = 96, height = 54;  // analysis 64 × 36
    auto source = frame(width, height, bar_frame(width, height, 30, 60, true));
    auto destination = frame(width, height);

    // The Gaussian blur of the analysis picture, as it dispatches on its own.
    std::vector<std::string> blur;
    {
        // The blur is recorded alone, with the radius 3 that details of 50 give and at the 64 × 36
        // analysis size, so the expected list follows the blur's own dispatches instead of
        // spelling them out. The block ends this log before the second one starts.
        auto a = frame(64, 36), b = frame(64, 36);
        test::DispatchLog log(q());
        GaussianBlur(q(), 3.0f, ca_reduction_log_linear, static_cast<TSLN_EdgeMode>(0), 0.001f, false,
                     kLibrary)
            .process(a, b);
        blur = log.functions();
    }
    ASSERT_FALSE(blur.empty());

    // A basic size of 36 on a 54-row frame gives 96 × 36/54 = 64 columns.
    CAReductionKernel pass(q(), reduction_state(60, 50, 36), nullptr, nullptr, false, kLibrary);
    test::DispatchLog log(q());
    pass.process(source, destination);
    const auto dispatches = log.dispatches();

    // The order is a chain of data: the picture is shrunk and blurred, edges are found and turned
    // into a mask, the mask is dilated, the colours are averaged, and only the last dispatch
    // combines them with the source.
    std::vector<std::string> expected{"kernel_bilinear"};
    expected.insert(expected.end(), blur.begin(), blur.end());
    for (const char* f : {"kernel_convolve2_line", "kernel_convolve2_line", "kernel_derivative_edges",
                          "kernel_convolve2_line", "kernel_convolve2_line", "kernel_bilinear",
                          "kernel_ca_reduction_overlay", "kernel_dilate", "kernel_dilate",
                          "kernel_saturation_average", "kernel_saturation_average", "kernel_ca_reduction"})
        expected.push_back(f);
    ASSERT_EQ(log.functions(), expected);

    const auto& resample = dispatches.front();
    EXPECT_EQ(resample.texture(0).texture, dispatches.back().texture(0).texture) << "both read the source";
    EXPECT_EQ(resample.texture(1).width, 64u);
    EXPECT_EQ(resample.texture(1).height, 36u);
    const auto* analysis = resample.texture(1).texture;

    // Sixth from the end: after it come two dilations, two averages and the correction.
    const auto& overlay = dispatches[expected.size() - 6];
    EXPECT_EQ(overlay.texture(0).texture, analysis);
    EXPECT_EQ(overlay.texture(1).texture, overlay.texture(2).texture) << "the mask is written over the edges";
    EXPECT_NE(overlay.texture(3).texture, analysis) << "the blurred copy";
    EXPECT_EQ(overlay.value<float>(4), 0.6f);
    EXPECT_EQ(overlay.value<float>(5), 0.75f);
    const auto* mask = overlay.texture(1).texture;

    for (size_t i : {expected.size() - 5, expected.size() - 4}) {
        EXPECT_EQ(dispatches[i].value<int32_t>(2), 1) << "a dilation of size 1";
        EXPECT_EQ(dispatches[i].texture(1).width, 64u);
    }
    // Just the second dilation's output is tied to the mask, and likewise the second average's to
    // the analysis picture, since those are what the correction reads.
    EXPECT_EQ(dispatches[expected.size() - 4].texture(1).texture, mask) << "dilated in place";
    EXPECT_EQ(dispatches[expected.size() - 2].texture(1).texture, analysis) << "averaged in place";
    EXPECT_EQ(dispatches[expected.size() - 2].value<int32_t>(2), 3);

    // The correction writes at full size, 96 × 54, while its mask and averaged colours stay at 64
    // × 36.
    const auto& correction = dispatches.back();
    EXPECT_EQ(correction.texture(1).width, width);
    EXPECT_EQ(correction.texture(2).texture, mask);
    EXPECT_EQ(correction.texture(3).texture, analysis);
}

TEST_F(CATest, EachRunMakesItsAnalysisTexturesAnewAndReleasesThem) {
    auto source = frame(48, 27, bar_frame(48, 27, 10, 30, true));
    auto destination = frame(48, 27);
    CAReductionKernel pass(q(), reduction_state(), source, destination, false, kLibrary);
    // Only tested for null: process releases the textures, so this pointer must not be followed
    // afterwards.
    const auto* made = pass.get_resampled_source().get();
    ASSERT_TRUE(made);
    pass.process();
    EXPECT_FALSE(pass.get_resampled_source());
    EXPECT_FALSE(pass.get_edges());
    EXPECT_FALSE(pass.get_blurred_source());
    const auto first = floats_of(destination);
    // The second run has to allocate again, as the first dropped what the constructor made; equal
    // output shows that nothing carries over between runs.
    pass.process();
    EXPECT_EQ(floats_of(destination), first);
}

TEST_F(CATest, AnalysisTexturesOfAnotherFormatAreMadeAnew) {
    auto full = frame(40, 20);
    CAReductionKernel pass(q(), reduction_state(), full, nullptr, false, kLibrary);
    ASSERT_EQ(pass.get_edges()->get_pixel_format(), TextureDesc::rgba32float);
    // Same size, other format: a check on the dimensions alone would keep the old textures.
    pass.set_source(frame(40, 20, {}, TextureDesc::rgba16float));
    pass.alloc_textures();
    EXPECT_EQ(pass.get_resampled_source()->get_pixel_format(), TextureDesc::rgba16float);
    EXPECT_EQ(pass.get_edges()->get_pixel_format(), TextureDesc::rgba16float);
    EXPECT_EQ(pass.get_blurred_source()->get_pixel_format(), TextureDesc::rgba16float);
}

TEST_F(CATest, ProcessingWithoutATextureIsAClearError) {
    // Only the destination is given, and it must still be held after the error.
    CAReductionKernel pass(q(), reduction_state(), nullptr, frame(8, 8), false, kLibrary);
    EXPECT_EQ(test::runtime_error_of([&] { pass.process(); }),
              "Tamsolen error: kernel_ca_reduction needs a source and a destination texture");
    EXPECT_TRUE(pass.get_destination());
}

// ---------------------------------------------------------------------------------------------
// The picture

struct Picture {
    const char* name;
    TextureDesc::PixelFormat format;
    bool in_place;
    float basic_size;  // 72: analysed at two thirds of the frame
};
// Frames are 108 rows high, so 720 analyses them at full size and 72 at 72 × 72.
const Picture kPictures[] = {
    {"32-bit", TextureDesc::rgba32float, false, 720},
    {"32-bit in place", TextureDesc::rgba32float, true, 720},
    {"16-bit", TextureDesc::rgba16float, false, 720},
    {"16-bit in place", TextureDesc::rgba16float, true, 720},
    {"32-bit analysed reduced", TextureDesc::rgba32float, false, 72},
    {"16-bit in place analysed reduced", TextureDesc::rgba16float, true, 72},
};
constexpr size_t kW = 108, kH = 108;

TEST_F(CATest, FlatFramesAndNeutralEdgesAreUnchanged) {
    for (const auto& p : kPictures) {
        SCOPED_TRACE(p.name);
        // Strongly coloured but without an edge, so colour alone must not trigger the correction.
        const auto flat = constant_frame(kW, kH, 0.6f, 0.3f, 0.1f, 1.0f);
        EXPECT_EQ(reduced(reduction_state(100, 100, p.basic_size), kW, kH, flat, p.in_place, p.format),
                  stored(kW, kH, flat, p.format));
        // The opposite case: a strong edge whose channels move together.
        const auto neutral = bar_frame(kW, kH, 40, 70, false);
        EXPECT_EQ(reduced(reduction_state(100, 50, p.basic_size), kW, kH, neutral, p.in_place, p.format),
                  stored(kW, kH, neutral, p.format));
    }
}

TEST_F(CATest, AFringeIsReducedAndTheEdgeKept) {
    const size_t left = 40, right = 70;
    const auto fringed = bar_frame(kW, kH, left, right, true);
    // The middle row, far from the frame's top and bottom; bar_frame makes its rows alike.
    const size_t row = kH / 2 * kW;
    // The red fringe before the bar, the cyan one at its end.
    const size_t fringes[] = {left - 2, left - 1, right - 2, right - 1};
    for (const auto& p : kPictures) {
        SCOPED_TRACE(p.name);
        // Before and after are both compared as the format stores them, so 16-bit rounding does
        // not count as a change.
        const auto pixels = stored(kW, kH, fringed, p.format);
        const auto out =
            reduced(reduction_state(100, 50, p.basic_size), kW, kH, fringed, p.in_place, p.format);
        ASSERT_EQ(out.size(), pixels.size());
        for (size_t x : fringes) {
            const float* before = &pixels[(row + x) * 4];
            const float* after = &out[(row + x) * 4];
            EXPECT_LT(chroma(after), 0.5f * chroma(before))
                << "column " << x << ": at least half the fringe goes";
        }
        // Taken over the whole frame: the pass may move colour but not brightness.
        float worst_luminance = 0;
        for (size_t i = 0; i < kW * kH; ++i)
            worst_luminance =
                std::max(worst_luminance, std::fabs(luminance(&out[i * 4]) - luminance(&pixels[i * 4])));
        // 16-bit frames keep the luminance within their rounding.
        EXPECT_LT(worst_luminance, p.format == TextureDesc::rgba16float ? 2e-3f : 1e-5f)
            << "the edge is kept";
        // Columns 5 and 103 are dark and 55 is inside the bar; they lie at least 13 columns from a
        // fringe and must match exactly.
        for (size_t x : {size_t(5), size_t(55), kW - 5}) {
            const size_t i = (row + x) * 4;
            EXPECT_EQ((std::vector<float>(&out[i], &out[i + 4])),
                      (std::vector<float>(&pixels[i], &pixels[i + 4])))
                << "column " << x << " lies away from the fringes";
        }
    }
}

TEST_F(CATest, NoAmountChangesNothingAndMoreAmountReducesMore) {
    const auto pixels = bar_frame(kW, kH, 40, 70, true);
    EXPECT_EQ(reduced(reduction_state(0, 50), kW, kH, pixels), pixels);
    // Column 39, the last red texel before the bar at 40, in the middle row; times 4 for the
    // floats per texel.
    const size_t at = (kH / 2 * kW + 39) * 4;
    const auto half = reduced(reduction_state(50, 50), kW, kH, pixels);
    const auto full = reduced(reduction_state(100, 50), kW, kH, pixels);
    EXPECT_LT(chroma(&half[at]), chroma(&pixels[at]));
    EXPECT_LT(chroma(&full[at]), chroma(&half[at]));
}

TEST_F(CATest, InPlaceEqualsOutOfPlace) {
    const auto pixels = bar_frame(kW, kH, 40, 70, true);
    // Each entry is run both ways whatever its in_place flag says; the list supplies the formats
    // and analysis sizes.
    for (const auto& p : kPictures) {
        SCOPED_TRACE(p.name);
        const State s = reduction_state(80, 70, p.basic_size);
        EXPECT_EQ(reduced(s, kW, kH, pixels, true, p.format), reduced(s, kW, kH, pixels, false, p.format));
    }
}

TEST_F(CATest, PixelsThatAreNotFiniteStayWhereTheyAre) {
    auto pixels = bar_frame(kW, kH, 40, 70, true);
    // Both texels lie on a fringe, column 39 in the red one and column 69 in the cyan one, where
    // the correction is at work, and their rows are far apart.
    const size_t nan_at = (kH / 2 * kW + 39) * 4, inf_at = (10 * kW + 69) * 4;
    pixels[nan_at] = kNaN;
    pixels[inf_at + 1] = kInf;
    const auto out = reduced(reduction_state(100, 50), kW, kH, pixels);
    EXPECT_TRUE(std::isnan(out[nan_at]));
    EXPECT_EQ(out[inf_at + 1], kInf);
    // The blur, dilation and window average all gather neighbours, so one bad texel could spread
    // over many; exactly the two that went in may come out.
    size_t not_finite = 0;
    for (float v : out) not_finite += !std::isfinite(v);
    EXPECT_EQ(not_finite, 2u) << "nothing spreads";
}

// ---------------------------------------------------------------------------------------------
// In the film chain

// Only the input page, without its camera part, so that the reduction is the look.
State input_page_only(State s) {
    // Switches the other parts off by their `present` flags; the chain test relies on this when it
    // expects the pixels back unchanged.
    s.input.camera.present = false;
    s.film.present = s.film_compression.present = s.expand.present = false;
    s.print.present = s.print.print_media.present = s.print.color_head.present = false;
    s.grain.present = s.halation.present = s.bloom.present = s.vignette.present = false;
    s.output.present = s.output.false_colors.present = false;
    return s;
}

TEST_F(CATest, TheChainHoldsThePassWhereTheInputPageCarriesItAndRunsItWhileItIsOn) {
    State without = input_page_only(reduction_state());
    // `present` decides whether the kernel exists in the chain at all, `enabled` whether an
    // existing kernel runs.
    without.input.ca_reduction.present = false;
    processor::Film bare(q(), without, false, nullptr, nullptr, {}, false, kLibrary);
    EXPECT_FALSE(bare.base->ca_reduction_kernel);

    State off = input_page_only(reduction_state(100, 50));
    off.input.ca_reduction.enabled = false;
    processor::Film film(q(), off, false, nullptr, nullptr, {}, false, kLibrary);
    ASSERT_TRUE(film.base->ca_reduction_kernel);
    EXPECT_FALSE(film.base->is_enable(film.base->ca_reduction_kernel));

    const auto pixels = bar_frame(kW, kH, 40, 70, true);
    // Captures `film` by reference and makes new textures on each call, so a later update_state
    // takes effect in the next run.
    auto run = [&] {
        auto source = frame(kW, kH, pixels), destination = frame(kW, kH);
        film.set_source(source);
        film.set_destination(destination);
        film.process();
        return floats_of(destination);
    };
    const auto plain = run();
    // With the reduction off the chain must return the picture exactly, so the difference in the
    // second run comes from the reduction.
    EXPECT_EQ(plain, pixels);

    State on = off;
    on.input.ca_reduction.enabled = true;
    // The Film is not constructed again; the new state has to reach its kernel through this call.
    film.update_state(on);
    EXPECT_TRUE(film.base->is_enable(film.base->ca_reduction_kernel));
    EXPECT_EQ(film.base->ca_reduction_kernel->get_state().input.ca_reduction.amount.value, 100);
    const auto reduced_frame = run();
    const size_t at = (kH / 2 * kW + 39) * 4;
    EXPECT_LT(chroma(&reduced_frame[at]), 0.6f * chroma(&plain[at]));
}

}  // namespace
