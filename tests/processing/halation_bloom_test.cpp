// Halation, bloom and their mixer: the dispatches each pass runs and what it binds, the working
// sizes, what the pictures look like, and that the mixer gives what each pass gives alone. Every
// pass here is built on the test's own kernel library: an inner kernel that fell back to the
// installed library would fail to build, since no bundle is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gpu/dispatch_log.h"
#include "gpu/gpu_fixture.h"
#include "gpu/installed_library.h"
#include "gpu/passes/convolution.h"
#include "gpu/passes/pass_kernel.h"
#include "processing/film.h"
#include "processing/passes/bloom.h"
#include "processing/passes/halation.h"
#include "processing/passes/halation_bloom_mixer.h"

using namespace tamsolen;
using test::constant_frame;
using test::floats_of;
using test::frame_desc;

namespace {

const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// One step of a half float at 1, relative: what a 16-bit layer may round away.
constexpr float kHalfStep = 1.0f / 1024.0f;

// A label of these tests, not the name of a kernel: passes_of puts it where a whole blur ran.
constexpr const char* kBlur = "gaussian blur";

// The dispatch names, each Gaussian blur (its channel split, convolutions and join) as one entry.
std::vector<std::string> passes_of(const std::vector<std::string>& functions) {
    static const std::vector<std::string> inner = {"image_to_one_channel", "kernel_convolve_horizontal",
                                                   "kernel_convolve_vertical", "one_channel_to_image"};
    // Matches on the name alone, so these four kernels are dropped from the list wherever they
    // occur, not just right after a split.
    auto is_inner = [&](const std::string& f) {
        return std::find(inner.begin(), inner.end(), f) != inner.end();
    };
    std::vector<std::string> out;
    for (size_t i = 0; i < functions.size(); ++i) {
        const std::string& f = functions[i];
        // A blur splits its channels in consecutive dispatches, and the first split of such a run
        // counts as its start. Split, split, convolutions, join therefore gives one entry, while a
        // second blur straight after gives another, because a join and not a split stands before
        // it.
        const bool starts_blur = f == "image_to_one_channel" && (i == 0 || functions[i - 1] != f);
        if (starts_blur) out.push_back(kBlur);
        if (is_inner(f)) continue;
        // The join first copies its source under the channels.
        if (f == "kernel_tamsolen_pass" && i + 1 < functions.size() &&
            functions[i + 1] == "one_channel_to_image")
            continue;
        out.push_back(f);
    }
    return out;
}

std::vector<test::Dispatch> named(const std::vector<test::Dispatch>& all, const std::string& function) {
    std::vector<test::Dispatch> out;
    // Keeps the order of the dispatches, so the tests can index the result by run. A function that
    // did not run gives an empty list, and the .at(0) of a caller then throws.
    for (const auto& d : all)
        if (d.function == function) out.push_back(d);
    return out;
}

// On the small test frames the analysis height is the frame's, so that the radii are those of 1080p.
State halation_state(float basic_size = 1080) {
    // Leaves the other halation settings at their defaults, which the expected numbers below rely
    // on.
    State s;
    s.halation.enabled = true;
    s.halation.basic_size = basic_size;
    return s;
}
State bloom_state() {
    State s;
    s.bloom.enabled = true;
    return s;
}

// A black frame with a bright square of `size` texels centred at (cx, cy).
std::vector<float> dot_frame(size_t width, size_t height, size_t cx, size_t cy, size_t size, float level,
                             float background = 0.0f) {
    std::vector<float> v = constant_frame(width, height, background, background, background, 1.0f);
    // The square runs from the centre minus size / 2, for size 5 at 48 from 46 to 50. There is no
    // clipping: the square must lie inside the frame, as the unsigned subtraction would wrap below
    // zero. The level goes to red, green and blue, and alpha stays 1.
    for (size_t y = cy - size / 2; y < cy - size / 2 + size; ++y)
        for (size_t x = cx - size / 2; x < cx - size / 2 + size; ++x)
            for (size_t k = 0; k < 3; ++k) v[(y * width + x) * 4 + k] = level;
    return v;
}

// Texels from the centre, along the row, to the last one whose channel k rose above `floor`.
size_t reach(const std::vector<float>& out, const std::vector<float>& in, size_t width, size_t cx, size_t cy,
             size_t k, float floor) {
    // Zero means either no rise at all or a rise at the centre alone. A gap does not end the
    // search, since the last rising texel wins.
    size_t last = 0;
    for (size_t x = cx; x < width; ++x) {
        const size_t i = (cy * width + x) * 4 + k;
        // The comparison is strict, so a floor of 0 counts the smallest rise, which is how the
        // tests show that a channel was left untouched.
        if (out[i] - in[i] > floor) last = x - cx;
    }
    return last;
}

// The helpers halation, bloom and mixer each build a kernel without textures, hand it the frames
// in process and read the result back, so a test can compare plain float vectors from any of the
// three.
struct HalationBloomTest : test::QueueFixture {
    // Half-float frames are filled and read through a float frame.
    std::shared_ptr<TextureHolder> frame(size_t width, size_t height, const std::vector<float>& pixels = {},
                                         TextureDesc::PixelFormat format = TextureDesc::rgba32float) const {
        auto full = frame_desc(width, height).make(q(), pixels.empty() ? nullptr : pixels.data());
        if (format == TextureDesc::rgba32float) return full;
        auto converted = frame_desc(width, height, format).make(q());
        // The conversion is a GPU copy from the float frame into the half one, so the test needs
        // no half-float packing of its own. Values may be rounded here, and a comparison must then
        // use a frame that took the same way.
        PassKernel(q(), full, converted, false, kLibrary).process();
        return converted;
    }
    std::vector<float> texels_of(const std::shared_ptr<TextureHolder>& t) const {
        if (t->get_pixel_format() == TextureDesc::rgba32float) return floats_of(t);
        auto full = frame_desc(t->get_width(), t->get_height()).make(q());
        PassKernel(q(), t, full, false, kLibrary).process();
        return floats_of(full);
    }
    std::vector<float> halation(const State& state, size_t width, size_t height,
                                const std::vector<float>& pixels) {
        auto source = frame(width, height, pixels);
        auto destination = frame(width, height);
        HalationKernel(q(), state, nullptr, nullptr, false, kLibrary).process(source, destination);
        return floats_of(destination);
    }
    std::vector<float> bloom(const State& state, size_t width, size_t height,
                             const std::vector<float>& pixels) {
        auto source = frame(width, height, pixels);
        auto destination = frame(width, height);
        FilmBloomKernel(q(), state, nullptr, nullptr, false, kLibrary).process(source, destination);
        return floats_of(destination);
    }
    std::vector<float> mixer(const State& state, size_t width, size_t height,
                             const std::vector<float>& pixels) {
        auto source = frame(width, height, pixels);
        auto destination = frame(width, height);
        HalationBloomMixer(q(), state, nullptr, nullptr, false, kLibrary).process(source, destination);
        return floats_of(destination);
    }
};

// ---------------------------------------------------------------------------------------------
// Halation

TEST_F(HalationBloomTest, HalationAt1080pDefaultsRunsItsDispatchesWithTheirNumbers) {
    // Follows one run from the numbers the pass derives to the arguments its dispatches carry. The
    // default analysis height equals the frame's 1080 lines, so nothing is scaled and the radii
    // are the base values.
    const State state = halation_state();
    auto source = frame(1920, 1080, dot_frame(1920, 1080, 960, 540, 9, 2.0f, 0.1f));
    auto destination = frame(1920, 1080);
    HalationKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
    float x = 0, y = 0;
    // No texture has been given yet, so these are the values for 1080 lines. The second radius,
    // which belongs to green, is half the first.
    pass.get_relations(x, y);
    EXPECT_NEAR(x, 2.574015f, 1e-5f);
    EXPECT_NEAR(y, 1.287008f, 1e-5f);
    EXPECT_EQ(pass.get_dilation_size(), 4u);

    // The log is opened after the pass is built, so that just the dispatches of this one process
    // call are compared.
    test::DispatchLog log(q());
    pass.process(source, destination);
    const auto dispatches = log.dispatches();
    EXPECT_EQ(passes_of(log.functions()),
              (std::vector<std::string>{"kernel_bilinear", "kernel_erode", "kernel_erode", "kernel_blend",
                                        "kernel_halation_mask", "kernel_dilate", "kernel_dilate", kBlur,
                                        "kernel_halation_contrast", kBlur, kBlur, "kernel_erode",
                                        "kernel_erode", "kernel_blend", "kernel_halation_layer"}));

    // The analysis picture has the source's size at 1080 lines.
    const auto resample = named(dispatches, "kernel_bilinear").at(0);
    EXPECT_EQ(resample.texture(1).width, 1920u);
    EXPECT_EQ(resample.texture(1).height, 1080u);
    // Both dilations must carry the size that get_dilation_size reported above, while the erosions
    // use a fixed 1 at both places in the chain.
    for (const auto& d : named(dispatches, "kernel_dilate")) EXPECT_EQ(d.value<int32_t>(2), 4);
    for (const auto& d : named(dispatches, "kernel_erode")) EXPECT_EQ(d.value<int32_t>(2), 1);
    // Both blends at the smoothness's opacity, 0; the second blends the source over a snapshot of
    // the eroded picture, never over the picture it writes.
    const auto blends = named(dispatches, "kernel_blend");
    ASSERT_EQ(blends.size(), 2u);
    for (const auto& b : blends) EXPECT_EQ(b.value<float>(4), 0.0f);
    EXPECT_EQ(blends[1].texture(0).texture, resample.texture(0).texture);
    EXPECT_NE(blends[1].texture(2).texture, blends[1].texture(1).texture);
    // Mask and contrast have to get the same pair of numbers; the layer at the end takes them
    // again at indices 8 and 9.
    for (const char* f : {"kernel_halation_mask", "kernel_halation_contrast"}) {
        const auto d = named(dispatches, f).at(0);
        EXPECT_EQ(d.value<float>(2), 0.0f) << f;
        EXPECT_NEAR(d.value<float>(3), 0.81f, 1e-6f) << f;
    }
    // The mask's blur encodes red and green at the solver's strengths times (amplify + 1); the
    // contrast's second blur at the amplifier's.
    std::vector<float> strengths;
    // Three blurs of two channels each give six splits, in dispatch order: 0 and 1 for the mask's
    // blur, 2 and 3 for the contrast's first, 4 and 5 for its second. Blue is not blurred at all.
    // The first pair comes to 6.35 x 1.5 = 9.525 and 4.35 x 1.5 = 6.525.
    for (const auto& d : named(dispatches, "image_to_one_channel")) strengths.push_back(d.value<float>(5));
    ASSERT_EQ(strengths.size(), 6u);
    EXPECT_NEAR(strengths[0], 6.35f * 1.5f, 1e-5f);
    EXPECT_NEAR(strengths[1], 4.35f * 1.5f, 1e-5f);
    EXPECT_NEAR(strengths[4], 3.35f, 1e-6f);
    EXPECT_NEAR(strengths[5], 2.35f, 1e-6f);
    // The process-wide encodings themselves stay as they were.
    EXPECT_EQ(halation_log_linear_tree_solver.first[0], 6.35f);
    EXPECT_EQ(halation_log_linear_tree_solver.first[1], 4.35f);

    // The convolutions' lengths are those of the radii (2.574015, 1.287008), then (3.861023, 1.930511).
    auto taps = [](float red, float green) {
        std::vector<int32_t> counts;
        for (int k = 0; k < 2; ++k) {
            std::vector<float> w;
            // Asks the blur's own weight function for channel k and counts the weights, so the
            // expected lengths follow the radii and are not typed in by hand.
            GaussianBlur::weights(k, w, std::any(GaussianBlurOptions{{red, green, 0.0f, 0.0f}, 1e-8f}));
            counts.push_back(int32_t(w.size()));
        }
        return counts;
    };
    // The second pair is the first times 1.5, for example 2.574015 x 1.5 = 3.861023.
    const auto first = taps(2.574015f, 1.287008f), second = taps(3.861023f, 1.930511f);
    const auto rows = named(dispatches, "kernel_convolve_horizontal");
    ASSERT_EQ(rows.size(), 6u);
    for (int k = 0; k < 2; ++k) {
        // Rows come in red and green pairs in the order of the three blurs: the first two blurs
        // share the base radii and the third uses the wider ones.
        EXPECT_EQ(rows[k].value<int32_t>(5), first[k]);
        EXPECT_EQ(rows[2 + k].value<int32_t>(5), first[k]);
        EXPECT_EQ(rows[4 + k].value<int32_t>(5), second[k]);
    }
    // Without a difference between the two sets of lengths, the row checks could not show which
    // radii a blur had used.
    EXPECT_NE(first, second);

    // The layer has to read the full source, the very texture that the resampling read, and not
    // the analysis picture. With a larger frame the result would otherwise lose detail.
    const auto layer = named(dispatches, "kernel_halation_layer").at(0);
    EXPECT_EQ(layer.texture(0).texture, resample.texture(0).texture);
    EXPECT_EQ(layer.texture(1).width, 1920u);
    EXPECT_EQ(layer.value<bool>(5), false);
    EXPECT_NEAR(layer.value<float>(6), 0.8f, 1e-6f);
    EXPECT_NEAR(layer.value<float>(7), 0.8f, 1e-6f);
    EXPECT_EQ(layer.value<float>(8), 0.0f);
    EXPECT_NEAR(layer.value<float>(9), 0.81f, 1e-6f);
    EXPECT_NEAR(layer.value<float>(10), 0.225f, 1e-6f);
    EXPECT_NEAR(layer.value<float>(11), 0.5f, 1e-6f);
    EXPECT_EQ(layer.value<float>(12), 0.0f);
    EXPECT_NEAR(layer.value<float>(13), 0.5f, 1e-6f);
}

TEST_F(HalationBloomTest, HalationAnalysisSizesRadiiAndDilationFollowTheState) {
    struct Case {
        const char* name;
        size_t width, height;
        std::function<void(State&)> change;
        size_t analysis_width, analysis_height;
        float x, y;
        size_t dilation;
        float inverse_power;
    };
    // Each row changes one thing against the defaults. The analysis keeps the aspect, 3840 x 1080
    // / 2160 = 1920, and never enlarges a smaller frame. A basic size that is zero, infinite or
    // not a number must act as 1080.
    const Case cases[] = {
        {"4K analysed at 1080 lines", 3840, 2160, [](State&) {}, 1920, 1080, 2.574015f, 1.287008f, 4, 0.5f},
        {"720p kept at its size", 1280, 720, [](State&) {}, 1280, 720, 1.774015f, 0.887008f, 4, 0.5f},
        {"a basic size of 0 falls back to 1080", 3840, 2160, [](State& s) { s.halation.basic_size = 0; },
         1920, 1080, 2.574015f, 1.287008f, 4, 0.5f},
        {"one not a number too", 3840, 2160, [](State& s) { s.halation.basic_size = kNaN; }, 1920, 1080,
         2.574015f, 1.287008f, 4, 0.5f},
        {"and an infinite one", 3840, 2160, [](State& s) { s.halation.basic_size = kInf; }, 1920, 1080,
         2.574015f, 1.287008f, 4, 0.5f},
        {"background gain at its top", 1920, 1080, [](State& s) { s.halation.exposure.high.value = 100; },
         1920, 1080, 2.574015f, 1.287008f, 4, 0.5f},
        {"background gain at 0", 1920, 1080, [](State& s) { s.halation.exposure.high.value = 0; }, 1920, 1080,
         2.574015f, 1.287008f, 6, 0.5f},
        {"amplify at its least", 1920, 1080, [](State& s) { s.halation.power.value = 0; }, 1920, 1080,
         2.574015f, 1.287008f, 4, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state = halation_state();
        c.change(state);
        // The frame gets no pixels, because this test reads sizes and derived numbers and runs no
        // dispatch of the pass.
        auto source = frame(c.width, c.height);
        HalationKernel pass(q(), state, source, nullptr, false, kLibrary);
        const TextureDesc desc = pass.make_resample_desc();
        EXPECT_EQ(desc.width, c.analysis_width);
        EXPECT_EQ(desc.height, c.analysis_height);
        EXPECT_EQ(desc.mem_flags, MemoryDesc::device_only);
        // The radii belong to the analysis picture and not to the source: 4K analysed at 1080
        // lines gives the same 2.574015 as a 1080p frame, while 720 lines give 1.774015.
        // free_textures at the end of the loop pairs with this call.
        pass.alloc_textures();
        float x = 0, y = 0;
        pass.get_relations(x, y);
        EXPECT_NEAR(x, c.x, 1e-5f);
        EXPECT_NEAR(y, c.y, 1e-5f);
        EXPECT_EQ(pass.get_dilation_size(), c.dilation);
        const auto& p = state.halation.power;
        // Works the number out from the state as the table expects it: at the least setting the
        // normalised value equals its minimum, giving 1 / (0 + 1) = 1, and at the default it lies
        // 1 above, giving 1 / (1 + 1) = 0.5.
        EXPECT_NEAR(1.0f / (p.get_normalized_value() - p.normalized_min + 1.0f), c.inverse_power, 1e-6f);
        pass.free_textures();
    }
    // Without a source there is nothing to size by: the description stays empty and no texture is
    // made, where a made-up size would hide the missing input.
    HalationKernel no_source(q(), halation_state(), nullptr, nullptr, false, kLibrary);
    EXPECT_EQ(no_source.make_resample_desc().width, 0u);
    EXPECT_EQ(no_source.make_resample_texture(), nullptr);
}

TEST_F(HalationBloomTest, HalationGlowsAroundHighlightsWidestInRedAndNeverInBlue) {
    const size_t w = 96, h = 64, cx = 48, cy = 32;
    // The analysis height is set to the frame's 64 lines, so the glow is not resampled and the
    // distances below are in the frame's own texels.
    const State state = halation_state(h);
    const auto in = dot_frame(w, h, cx, cy, 5, 4.0f);
    const auto out = halation(state, w, h, in);
    // Red and green need a rise above 0.001 to count, while blue is measured with a floor of 0, so
    // even the smallest change there fails the test.
    const size_t red = reach(out, in, w, cx, cy, 0, 1e-3f);
    const size_t green = reach(out, in, w, cx, cy, 1, 1e-3f);
    const size_t blue = reach(out, in, w, cx, cy, 2, 0.0f);
    // The dot of 5 reaches 2 texels from its centre, so a reach above 4 means that red has left
    // the dot.
    EXPECT_GT(red, 4u);
    EXPECT_GT(red, green);
    EXPECT_GT(green, 0u);
    EXPECT_EQ(blue, 0u);
    // Far away the frame stays black.
    EXPECT_EQ(out[(2 * w + 2) * 4], 0.0f);

    // A black frame stays black; a flat grey (shadow or highlight) is neither lifted nor tinted.
    for (float level : {0.0f, 0.05f, 0.18f, 1.0f}) {
        SCOPED_TRACE(level);
        const auto flat = constant_frame(w, h, level, level, level, 1.0f);
        const auto result = halation(state, w, h, flat);
        // The tolerance grows with the level, from 1e-7 on black to about 1e-3 at 1. Black
        // therefore has to stay black to within almost nothing.
        for (size_t i = 0; i < result.size(); ++i)
            ASSERT_NEAR(result[i], flat[i], level * 1e-3f + 1e-7f) << i;
    }

    // The mask view shows the glow alone, on black: red round the dot, nothing far away.
    State view = state;
    view.halation.mask_view.mode = true;
    const auto mask = halation(view, w, h, in);
    // Four texels from the centre lies two beyond the dot's edge at 50, where the source is black
    // and what is there comes from the glow.
    EXPECT_GT(mask[(cy * w + cx + 4) * 4], 0.0f);
    EXPECT_EQ(mask[(cy * w + cx + 4) * 4 + 2], 0.0f);
    EXPECT_EQ(mask[(2 * w + 2) * 4], 0.0f);
    // The view and the picture must agree: the mask is what the normal output adds to the source
    // at that texel.
    EXPECT_NEAR(mask[(cy * w + cx + 4) * 4], out[(cy * w + cx + 4) * 4] - in[(cy * w + cx + 4) * 4], 1e-6f);
}

// ---------------------------------------------------------------------------------------------
// Bloom

TEST_F(HalationBloomTest, BloomAt1080pDefaultsRunsItsDispatchesWithTheirNumbers) {
    const State state = bloom_state();
    FilmBloomKernel pass(q(), state, nullptr, nullptr, false, kLibrary);
    // These come from the state alone, before a texture is known. The radii are in fixed
    // proportion here: 8.4 x 3 = 25.2 for the glow and 8.4 x 32 = 268.8 for the inverse mask.
    const auto options = pass.get_emitter_options();
    EXPECT_NEAR(options.threshold, 0.6f, 1e-6f);
    EXPECT_NEAR(options.diffusion_radius, 8.4f, 1e-5f);
    EXPECT_NEAR(options.brightness, 0.55f, 1e-6f);
    EXPECT_NEAR(options.inverse_mask_radius, 268.8f, 1e-3f);
    EXPECT_NEAR(options.falloff, 0.3f, 1e-6f);
    EXPECT_NEAR(pass.get_glow_radius(), 25.2f, 1e-5f);

    auto source = frame(1920, 1080, dot_frame(1920, 1080, 960, 540, 21, 2.0f, 0.1f));
    auto destination = frame(1920, 1080);
    test::DispatchLog log(q());
    pass.process(source, destination);
    const auto dispatches = log.dispatches();
    const char* line = "kernel_convolve2_line";
    // The order is compared exactly, so a stage that is added, dropped or moved shows up here. The
    // names have to be spelled just as the kernels are registered, odd spellings included.
    EXPECT_EQ(log.functions(), (std::vector<std::string>{"kernel_box_average",
                                                         line,
                                                         line,
                                                         "kernel_derivative_edges",
                                                         line,
                                                         line,
                                                         "kernel_bilinear",
                                                         "kernel_glowUpperThreshold",
                                                         "kernel_glowReveresedEdges",
                                                         "kernel_bilinear",
                                                         line,
                                                         line,
                                                         "kernel_bilinear",
                                                         line,
                                                         line,
                                                         "kernel_glowBrightness",
                                                         "kernel_glowBlendInverseMask",
                                                         "kernel_glowMaskBlender",
                                                         "kernel_tamsolen_pass",
                                                         line,
                                                         line,
                                                         "kernel_bilinear",
                                                         "kernel_glowBlender"}));
    // The first dispatch makes the working picture. At 1080 lines it has the source's own size,
    // yet the reduction still runs.
    const auto reduce = dispatches.at(0);
    EXPECT_EQ(reduce.texture(1).width, 1920u);
    EXPECT_EQ(reduce.texture(1).height, 1080u);
    const auto threshold = named(dispatches, "kernel_glowUpperThreshold").at(0);
    EXPECT_NEAR(threshold.value<float>(2), 0.6f, 1e-6f);
    EXPECT_NEAR(threshold.value<float>(3), 0.3f, 1e-6f);
    EXPECT_EQ(named(dispatches, "kernel_glowReveresedEdges").at(0).value<bool>(2), true);
    // The brightness option of 0.55 does not reach the kernel as it is: it arrives as 0.55 x 2.5 =
    // 1.375.
    EXPECT_NEAR(named(dispatches, "kernel_glowBrightness").at(0).value<float>(2), 1.375f, 1e-6f);
    // The glow blur of 25.2 runs at half size (sigma 8.91, nine pairs a side).
    const auto lines = named(dispatches, line);
    EXPECT_EQ(lines.back().value<int32_t>(4), 9);
    EXPECT_EQ(lines.back().texture(1).width, 960u);
    const auto blender = named(dispatches, "kernel_glowBlender").at(0);
    // The last step has to blend over the texture that the first step read, which is the full
    // source, and not over the reduced working picture.
    EXPECT_EQ(blender.texture(2).texture, reduce.texture(0).texture);
    EXPECT_EQ(blender.value<bool>(4), false);
    EXPECT_NEAR(blender.value<float>(5), 1.0f, 1e-6f);
    EXPECT_NEAR(blender.value<float>(6), 0.6f, 1e-6f);
    EXPECT_NEAR(blender.value<float>(7), 1.0f, 1e-6f);
}

TEST_F(HalationBloomTest, BloomWorkingSizesFollowTheBasicSize) {
    struct Case {
        const char* name;
        size_t width, height;
        float basic_size;
        size_t working_width, working_height;
    };
    // The height comes down to the basic size and the width follows the aspect: 4000 x 1080 / 2500
    // = 1728. A smaller frame keeps its size, and a basic size that is zero, infinite or not a
    // number falls back to 1080.
    const Case cases[] = {
        {"3840 x 2160", 3840, 2160, 1080, 1920, 1080},
        {"4096 x 2160", 4096, 2160, 1080, 2048, 1080},
        {"4000 x 2500", 4000, 2500, 1080, 1728, 1080},
        {"1280 x 720 is never enlarged", 1280, 720, 1080, 1280, 720},
        {"basic size 0", 3840, 2160, 0, 1920, 1080},
        {"basic size not a number", 3840, 2160, kNaN, 1920, 1080},
        {"basic size infinite", 3840, 2160, kInf, 1920, 1080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state = bloom_state();
        state.bloom.basic_size = c.basic_size;
        FilmBloomKernel pass(q(), state, frame(c.width, c.height), nullptr, false, kLibrary);
        const TextureDesc desc = pass.make_resample_desc();
        EXPECT_EQ(desc.width, c.working_width);
        EXPECT_EQ(desc.height, c.working_height);
        EXPECT_EQ(desc.mem_flags, MemoryDesc::device_only);
    }
    FilmBloomKernel no_source(q(), bloom_state(), nullptr, nullptr, false, kLibrary);
    EXPECT_EQ(no_source.make_resample_desc().width, 0u);
    // Building a pass without a source is allowed, but running it is not. The message names the
    // first kernel of the chain, so the run stops before later stages start.
    EXPECT_EQ(test::runtime_error_of([&] { no_source.process(); }),
              "get_encoder_size must be defined for kernel: kernel_box_average");
}

TEST_F(HalationBloomTest, BloomGlowsAroundLightsAboveTheThresholdOnly) {
    const size_t w = 96, h = 64, cx = 48, cy = 32;
    const State state = bloom_state();
    // Below the threshold (0.6) nothing changes, to the bit.
    const auto dim = dot_frame(w, h, cx, cy, 9, 0.5f, 0.2f);
    EXPECT_EQ(bloom(state, w, h, dim), dim);
    const auto black = constant_frame(w, h, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(bloom(state, w, h, black), black);

    // A light above it glows softly into its surroundings, in every channel.
    const auto in = dot_frame(w, h, cx, cy, 9, 3.0f, 0.05f);
    const auto out = bloom(state, w, h, in);
    // The dot of 9 reaches 4 texels from its centre, so a reach above 8 shows light well outside
    // it, and in each of the three colour channels.
    for (size_t k = 0; k < 3; ++k) EXPECT_GT(reach(out, in, w, cx, cy, k, 1e-3f), 8u) << k;
    EXPECT_LE(*std::min_element(out.begin(), out.end()), 3.0f + 1.0f);
    // Bloom adds light and takes none away, so no value may fall below the source, alpha included.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_GE(out[i], in[i]) << i;

    // The mask view shows the glow alone.
    State view = state;
    view.bloom.mask_view.mode = true;
    const auto mask = bloom(view, w, h, in);
    // Ten texels right of the centre is column 58, six beyond the dot's edge at 52, so the source
    // there is the plain background and the difference is glow.
    const size_t i = (cy * w + cx + 10) * 4;
    EXPECT_NEAR(mask[i], out[i] - in[i], 1e-6f);
    // Bloom spreads much wider than halation, so the far corner is held to a small bound and not
    // to exact zero.
    EXPECT_LT(mask[(2 * w + 2) * 4], 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Both passes

TEST_F(HalationBloomTest, EachPassRunTwiceGivesTheSameBitsInPlaceOrNotAtBothPrecisions) {
    const size_t w = 80, h = 48;
    const auto in = dot_frame(w, h, 40, 24, 7, 3.0f, 0.1f);
    State state = halation_state(h);
    state.bloom.enabled = true;
    state.halation.smoothness.value = 60;  // both blends mix
    for (auto format : {TextureDesc::rgba32float, TextureDesc::rgba16float}) {
        // 0 is halation, 1 is bloom and 2 is the mixer.
        for (int which = 0; which < 3; ++which) {
            SCOPED_TRACE(std::to_string(which) + (format == TextureDesc::rgba16float ? " half" : " float"));
            // Each run makes new frames and a new kernel, so nothing is carried over from the run
            // before. In place, source and destination are one texture, and a pass that wrote it
            // before its last read of the source would give other bits.
            auto run = [&](bool in_place) {
                auto source = frame(w, h, in, format);
                auto destination = in_place ? source : frame(w, h, {}, format);
                if (which == 0)
                    HalationKernel(q(), state, nullptr, nullptr, false, kLibrary)
                        .process(source, destination);
                if (which == 1)
                    FilmBloomKernel(q(), state, nullptr, nullptr, false, kLibrary)
                        .process(source, destination);
                if (which == 2)
                    HalationBloomMixer(q(), state, nullptr, nullptr, false, kLibrary)
                        .process(source, destination);
                return texels_of(destination);
            };
            const auto once = run(false);
            EXPECT_EQ(run(false), once);
            EXPECT_EQ(run(true), once);
            // Guards against a pass that does nothing, which would meet the checks above. The
            // source takes the same trip through the format, so half-float rounding by itself does
            // not count as a change.
            EXPECT_NE(once, texels_of(frame(w, h, in, format)));
        }
    }
}

TEST(HalationBloomMemory, WorkTexturesAreReleasedWhenADispatchFails) {
    // Room for the frames and the first analysis textures, not for the blurs' channel buffers.
    const size_t w = 64, h = 32, frame_bytes = w * h * 16;
    mtl::DeviceDescription device = mtl::default_device_description();
    // A frame is 64 x 32 x 16 = 32768 bytes. The budget is the two frames plus two and a half
    // more, 147456 bytes in all, so the allocations of a run fail part of the way through.
    device.memory_budget = 2 * frame_bytes + 5 * frame_bytes / 2;
    mtl::configure_devices({device});
    mtl::Device* d = mtl::MTLCreateSystemDefaultDevice();
    // newCommandQueue hands over a reference that the caller owns, and adopt takes it without
    // adding another, so the queue is released at the end of the test.
    auto queue = mtl::adopt(d->newCommandQueue());
    const std::vector<float> pixels = dot_frame(w, h, 32, 16, 5, 3.0f);
    auto source = frame_desc(w, h).make(queue.get(), pixels.data());
    auto destination = frame_desc(w, h).make(queue.get());
    HalationKernel halation(queue.get(), halation_state(), nullptr, nullptr, false, kLibrary);
    FilmBloomKernel bloom(queue.get(), bloom_state(), nullptr, nullptr, false, kLibrary);
    // What the passes keep for their life (the blend's neutral mask); the rest lives for one run.
    const size_t before = d->currentAllocatedSize();
    // error_of gives this text when nothing was thrown, so being unequal to it means that the run
    // did fail as planned. Without this check a budget grown too large would let the test pass
    // unnoticed.
    EXPECT_NE(test::error_of<std::exception>([&] { halation.process(source, destination); }),
              "no exception of the expected type");
    // The textures made before the failure must be gone once the exception has left process. What
    // leaked here would also shrink the room for the bloom run, which is measured against the same
    // baseline.
    EXPECT_EQ(d->currentAllocatedSize(), before);
    EXPECT_NE(test::error_of<std::exception>([&] { bloom.process(source, destination); }),
              "no exception of the expected type");
    EXPECT_EQ(d->currentAllocatedSize(), before);
}

// ---------------------------------------------------------------------------------------------
// The mixer

TEST_F(HalationBloomTest, TheMixerGivesWhatEachPassGivesAlone) {
    const size_t w = 80, h = 48;
    const auto in = dot_frame(w, h, 40, 24, 7, 3.0f, 0.1f);
    struct Case {
        const char* name;
        bool halation, bloom, halation_view, bloom_view;
        std::function<std::vector<float>(HalationBloomTest&)> alone;
    };
    // Builds the same state for the mixer and for the lone pass, so that the switches are the one
    // thing that differs between the two.
    auto with = [](bool halation, bool bloom, bool halation_view, bool bloom_view) {
        State s = halation_state(48);
        s.halation.enabled = halation;
        s.bloom.enabled = bloom;
        s.halation.mask_view.mode = halation_view;
        s.bloom.mask_view.mode = bloom_view;
        return s;
    };
    // In the last row both mask views are on while both effects are off: the view of an effect
    // that is off has no say, and the source must come through.
    const Case cases[] = {
        {"only halation", true, false, false, false,
         [&](HalationBloomTest& t) { return t.halation(with(true, false, false, false), w, h, in); }},
        {"only halation, its mask", true, false, true, false,
         [&](HalationBloomTest& t) { return t.halation(with(true, false, true, false), w, h, in); }},
        {"only bloom", false, true, false, false,
         [&](HalationBloomTest& t) { return t.bloom(with(false, true, false, false), w, h, in); }},
        {"only bloom, its mask", false, true, false, true,
         [&](HalationBloomTest& t) { return t.bloom(with(false, true, false, true), w, h, in); }},
        {"neither: the source", false, false, true, true, [&](HalationBloomTest&) { return in; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = c.alone(*this);
        const auto mixed = mixer(with(c.halation, c.bloom, c.halation_view, c.bloom_view), w, h, in);
        ASSERT_EQ(mixed.size(), expected.size());
        // The bound allows one half-float step of the result plus one of the source, since the
        // mixer's layers lose precision that a lone pass keeps. For a value of 3 in both it is 6 /
        // 1024 + 0.00001, about 0.0059.
        for (size_t i = 0; i < mixed.size(); ++i)
            ASSERT_NEAR(mixed[i], expected[i],
                        (std::fabs(expected[i]) + std::fabs(in[i])) * kHalfStep + 1e-5f)
                << i;
    }
    // Both on: the halation picture with the bloom's glow on top.
    const auto both = mixer(with(true, true, false, false), w, h, in);
    const auto hal = halation(with(true, false, false, false), w, h, in);
    const auto blo = bloom(with(false, true, false, false), w, h, in);
    // Each lone result already holds the source once, so it is taken off once. A source of 0.10
    // with halation 0.15 and bloom 0.12 should mix to 0.17. Alpha works out as well: 1 + 1 - 1 =
    // 1.
    for (size_t i = 0; i < both.size(); ++i)
        ASSERT_NEAR(both[i], hal[i] + blo[i] - in[i], std::fabs(both[i]) * 2 * kHalfStep + 1e-5f) << i;
}

TEST_F(HalationBloomTest, TheMixerMakesAndBindsOnlyTheLayersOfEffectsThatAreOn) {
    const size_t w = 32, h = 24;
    auto source = frame(w, h, dot_frame(w, h, 16, 12, 3, 2.0f));
    auto destination = frame(w, h);
    struct Case {
        const char* name;
        bool halation, bloom;
    };
    for (const Case& c : {Case{"halation only", true, false}, Case{"bloom only", false, true},
                          Case{"both off", false, false}, Case{"both on", true, true}}) {
        SCOPED_TRACE(c.name);
        State state;
        state.halation.enabled = c.halation;
        state.bloom.enabled = c.bloom;
        // Set in all four cases, so that the flag checked below is seen to reach the mixer even
        // when bloom itself is off.
        state.bloom.mask_view.mode = true;
        HalationBloomMixer mixer(q(), state, nullptr, nullptr, false, kLibrary);
        // The page's preview choices reach the function; inside, bloom always makes its glow alone
        // and halation its picture.
        EXPECT_TRUE(mixer.get_state().bloom.mask_view.mode);
        EXPECT_FALSE(mixer.get_state().halation.mask_view.mode);
        test::DispatchLog log(q());
        mixer.process(source, destination);
        const auto functions = log.functions();
        EXPECT_EQ(std::count(functions.begin(), functions.end(), "kernel_halation_layer"),
                  c.halation ? 1 : 0);
        EXPECT_EQ(std::count(functions.begin(), functions.end(), "kernel_glowBlender"), c.bloom ? 1 : 0);
        // The mixing step must be the last dispatch, and it runs even with both effects off, since
        // it is what writes the destination.
        const auto last = log.dispatches().back();
        ASSERT_EQ(last.function, "kernel_halation_bloom_mixer");
        // An effect that is off must leave its slot empty, and its flag must say so too: index 2
        // goes with flag 4 for bloom, index 3 with flag 5 for halation. Flags 6 and 7 are their
        // mask views.
        EXPECT_EQ(last.texture(2).texture != nullptr, c.bloom);
        EXPECT_EQ(last.texture(3).texture != nullptr, c.halation);
        EXPECT_EQ(last.value<bool>(4), c.bloom);
        EXPECT_EQ(last.value<bool>(5), c.halation);
        EXPECT_EQ(last.value<bool>(6), true);
        EXPECT_EQ(last.value<bool>(7), false);
        // The layers live for one run. After process the mixer must hold neither, whichever
        // effects were on.
        EXPECT_EQ(mixer.get_bloom_layer(), nullptr);
        EXPECT_EQ(mixer.get_halation_layer(), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// The chain

TEST_F(HalationBloomTest, TheChainHoldsHalationBloomOrTheirMixerAndSwitchesThem) {
    struct Case {
        const char* name;
        bool halation_page, bloom_page;
    };
    for (const Case& c : {Case{"halation page", true, false}, Case{"bloom page", false, true},
                          Case{"both pages", true, true}, Case{"neither", false, false}}) {
        SCOPED_TRACE(c.name);
        State state;
        // present decides which kernels the chain builds, while enabled decides whether a built
        // one runs. Both effects start enabled, so the first checks depend on the pages alone.
        state.halation.present = c.halation_page;
        state.bloom.present = c.bloom_page;
        state.halation.enabled = true;
        state.bloom.enabled = true;
        processor::Base base(q(), state, false, nullptr, nullptr, false, kLibrary);
        const bool both = c.halation_page && c.bloom_page;
        // The three are exclusive: with both pages there is the mixer and neither single pass,
        // otherwise at most one single pass, so no effect can be applied twice.
        EXPECT_EQ(base.halation_bloom_mixer != nullptr, both);
        EXPECT_EQ(base.halation_kernel != nullptr, c.halation_page && !both);
        EXPECT_EQ(base.bloom_kernel != nullptr, c.bloom_page && !both);
        state.halation.enabled = false;
        state.bloom.enabled = false;
        // The switches change on a chain that already exists. A single pass is then skipped by the
        // chain, whereas the mixer goes on running and has to receive the new state to leave both
        // effects out.
        base.update_state(state);
        if (base.halation_kernel) EXPECT_FALSE(base.is_enable(base.halation_kernel));
        if (base.bloom_kernel) EXPECT_FALSE(base.is_enable(base.bloom_kernel));
        if (base.halation_bloom_mixer) {
            // The mixer stays on and follows the switches itself.
            EXPECT_TRUE(base.is_enable(base.halation_bloom_mixer));
            EXPECT_FALSE(base.halation_bloom_mixer->get_state().halation.enabled);
            EXPECT_FALSE(base.halation_bloom_mixer->get_state().bloom.enabled);
        }
    }
}

TEST_F(HalationBloomTest, AFilmUpdatedFromHalationOnToBothOffStopsRunningHalation) {
    const size_t w = 32, h = 24;
    const auto pixels = dot_frame(w, h, 16, 12, 3, 2.0f, 0.1f);
    State state;
    // Takes the other pages out of the chain, so that a picture with halation off can be compared
    // with the source itself.
    for (auto* p :
         {&state.input.present, &state.film.present, &state.film_compression.present, &state.expand.present,
          &state.print.present, &state.grain.present, &state.vignette.present, &state.output.present})
        *p = false;
    state.halation.enabled = true;
    processor::Film film(q(), state, false, nullptr, nullptr, {}, false, kLibrary);
    auto source = frame(w, h, pixels);
    auto destination = frame(w, h);
    film.set_source(source);
    film.set_destination(destination);
    {
        // The inner scope ends this log before the second one is opened, so each log counts the
        // dispatches of one run.
        test::DispatchLog log(q());
        film.process();
        const auto f = log.functions();
        EXPECT_EQ(std::count(f.begin(), f.end(), "kernel_halation_layer"), 1);
    }
    state.halation.enabled = false;
    // The same film object goes on, with its kernels already built, so this covers the update and
    // not a new construction.
    film.update_state(state);
    test::DispatchLog log(q());
    film.process();
    const auto f = log.functions();
    EXPECT_EQ(std::count(f.begin(), f.end(), "kernel_halation_layer"), 0);
    // The destination still holds the halation picture of the first run. Equality to the bit shows
    // that the second run wrote the source over it and did not merely skip the pass.
    EXPECT_EQ(floats_of(destination), pixels);
}

}  // namespace
