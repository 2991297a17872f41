// The edge detector and the saturation average: the dispatches each runs, in order, the edge map of
// flat and edged pictures, and the window average of colour that keeps every texel's luminance.
#include "processing/passes/edges_detector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gpu/dispatch_log.h"
#include "gpu/gpu_fixture.h"
#include "gpu/installed_library.h"

using namespace tamsolen;
using test::constant_frame;
using test::floats_of;
using test::frame_desc;

namespace {

const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;
constexpr const char* kLine = "kernel_convolve2_line";
constexpr const char* kEdges = "kernel_derivative_edges";
constexpr const char* kBilinear = "kernel_bilinear";
constexpr const char* kPass = "kernel_tamsolen_pass";
constexpr const char* kAverage = "kernel_saturation_average";

// The options the fringe reduction passes.
constexpr EdgesDetector::Options kReductionOptions{1.0f, 2.0f, 3.0f, 4.0f};

// Expects at least three floats at p and leaves alpha out. The weights add up to 1, so a grey
// keeps its level.
float luminance(const float* p) {
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
}

struct EdgesTest : test::QueueFixture {
    std::shared_ptr<TextureHolder> frame(size_t width, size_t height, const std::vector<float>& pixels,
                                         TextureDesc::PixelFormat format = TextureDesc::rgba32float) const {
        // An empty vector gives a null pointer, which makes a texture without initial contents, as
        // used for destinations. Otherwise the default 32-bit format needs width × height × 4
        // floats.
        return frame_desc(width, height, format).make(q(), pixels.empty() ? nullptr : pixels.data());
    }
    // The edge map of `pixels` at the source's size.
    std::vector<float> edges_of(size_t width, size_t height, const std::vector<float>& pixels,
                                const EdgesDetector::Options& options = kReductionOptions) const {
        auto source = frame(width, height, pixels);
        auto destination = frame(width, height, {});
        EdgesDetector(q(), options, source, destination, false, kLibrary).process();
        return floats_of(destination);
    }
};

// A dark left half and a bright right half, the step between columns half − 1 and half.
std::vector<float> step_frame(size_t width, size_t height, float dark, float bright) {
    std::vector<float> v;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            // Integer division: at width 64, columns 0 to 31 are dark and 32 to 63 bright.
            const float level = x < width / 2 ? dark : bright;
            v.insert(v.end(), {level, level, level, 1.0f});
        }
    return v;
}

// ---------------------------------------------------------------------------------------------
// The edge detector

TEST_F(EdgesTest, TheFirstBlurRadiusFollowsTheDetailLevelAndNeverGoesBelowZero) {
    struct Case {
        const char* name;
        float details, radius;
    };
    // The expected radii follow 16 − 15 × details, cut off at 0: 0.5 gives 8.5, 1 + 1/15 gives 0,
    // and 2 would give −14. Not a number has to end at 0 as well.
    const Case cases[] = {
        {"full detail", 1.0f, 1.0f}, {"no detail", 0.0f, 16.0f},
        {"half", 0.5f, 8.5f},        {"the last detail level with a radius", 1.0f + 1.0f / 15.0f, 0.0f},
        {"beyond it", 2.0f, 0.0f},   {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The radius comes from the options alone, so null textures will do as long as process is
        // not called.
        EdgesDetector detector(q(), {c.details, 2, 3, 4}, nullptr, nullptr, false, kLibrary);
        EXPECT_NEAR(detector.get_blur_details_radius(), c.radius, 1e-5f);
    }
}

TEST_F(EdgesTest, DispatchesBlurEdgesBlurAndResampleInOrder) {
    struct Case {
        const char* name;
        EdgesDetector::Options options;
        std::vector<std::string> functions;
    };
    // A blur shows up as two line dispatches. With an edge blur of 0 the second pair becomes a
    // single pass dispatch, while the bilinear resample still closes the sequence.
    const Case cases[] = {
        {"the fringe reduction's options",
         kReductionOptions,
         {kLine, kLine, kEdges, kLine, kLine, kBilinear}},
        {"no detail: radius 16 still blurs at full size",
         {0.0f, 2.0f, 3.0f, 4.0f},
         {kLine, kLine, kEdges, kLine, kLine, kBilinear}},
        {"no edge blur: the edges are copied onto themselves",
         {1.0f, 0.0f, 3.0f, 4.0f},
         {kLine, kLine, kEdges, kPass, kBilinear}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = frame(40, 24, constant_frame(40, 24, 0.5f, 0.5f, 0.5f, 1.0f));
        auto destination = frame(20, 12, {});
        EdgesDetector detector(q(), c.options, source, destination, false, kLibrary);
        test::DispatchLog log(q());
        detector.process();
        const auto dispatches = log.dispatches();
        EXPECT_EQ(log.functions(), c.functions);
        // dispatches[1] and dispatches[2] are read below, and the name comparison above does not
        // stop the test when it fails.
        ASSERT_GE(dispatches.size(), 3u);

        // The derivative reads the 32-bit blur of the source and writes the edge map, both of the
        // source's size, with the width and strength of the options.
        const auto& edges = dispatches[2];
        // 40 and not the destination's 20: the derivative works at the source's size and the last
        // dispatch does the halving.
        EXPECT_EQ(edges.texture(0).width, 40u);
        EXPECT_EQ(edges.texture(1).width, 40u);
        EXPECT_EQ(edges.texture(1).height, 24u);
        EXPECT_EQ(edges.value<float>(2), c.options.edge_width);
        EXPECT_EQ(edges.value<float>(3), c.options.edge_strength);
        // The first blur wrote what the derivative reads; the resample writes the destination.
        EXPECT_EQ(dispatches[1].texture(1).texture, edges.texture(0).texture);
        // The edge blur must end in the texture the derivative wrote, since the resample reads
        // that one.
        EXPECT_EQ(dispatches.back().texture(0).texture, edges.texture(1).texture);
        EXPECT_EQ(dispatches.back().texture(1).width, 20u);
    }
}

TEST_F(EdgesTest, ProcessingWithoutATextureIsAClearError) {
    auto texture = frame(8, 8, {});
    EdgesDetector no_source(q(), kReductionOptions, nullptr, texture, false, kLibrary);
    EXPECT_EQ(test::runtime_error_of([&] { no_source.process(); }),
              "Tamsolen error: kernel_derivative_edges needs a source and a destination texture");
    EdgesDetector no_destination(q(), kReductionOptions, texture, nullptr, false, kLibrary);
    EXPECT_NE(test::runtime_error_of([&] { no_destination.process(); }).find("needs a source"),
              std::string::npos);
    EXPECT_EQ(no_source.make_resampled_texture(), nullptr);
}

TEST_F(EdgesTest, AFlatPictureHasNoEdgesAtAnyLevel) {
    // Covers black, where a ratio of levels would have a zero divisor, and 40, far above the usual
    // range of 0 to 1.
    for (float level : {0.0f, 0.18f, 1.0f, 40.0f}) {
        SCOPED_TRACE(level);
        const auto map = edges_of(37, 23, constant_frame(37, 23, level, level * 0.5f, level, 1.0f));
        for (size_t i = 0; i < map.size(); i += 4) ASSERT_EQ(map[i], 0.0f) << i / 4;
    }
}

TEST_F(EdgesTest, AStepIsAnEdgeBandAndFarAwayNothingIs) {
    const size_t width = 64, height = 16;
    const auto map = edges_of(width, height, step_frame(width, height, 0.05f, 0.8f));
    // Index of the first texel of row 8, halfway down the frame. Columns 31 and 32 lie on either
    // side of the step; columns 4 and 60 are more than 25 columns away from it, where the map must
    // be exactly 0.
    const size_t row = 8 * width;
    EXPECT_GT(map[(row + 31) * 4], 0.5f);
    EXPECT_GT(map[(row + 32) * 4], 0.5f);
    EXPECT_EQ(map[(row + 4) * 4], 0.0f);
    EXPECT_EQ(map[(row + 60) * 4], 0.0f);
    // Grey with alpha 1.
    EXPECT_EQ(map[(row + 32) * 4], map[(row + 32) * 4 + 1]);
    EXPECT_EQ(map[(row + 32) * 4 + 3], 1.0f);
    // A faint step reads weaker than a strong one.
    const auto faint = edges_of(width, height, step_frame(width, height, 0.40f, 0.42f));
    EXPECT_LT(faint[(row + 32) * 4], map[(row + 32) * 4]);
}

TEST_F(EdgesTest, InputsThatAreNotFiniteGiveNoEdgeRatherThanNaN) {
    const size_t width = 24, height = 8;
    auto pixels = constant_frame(width, height, 0.5f, 0.5f, 0.5f, 1.0f);
    // Not a number goes into the red of texel (12, 4) and infinity into the green of texel (3, 4),
    // in an otherwise flat picture.
    pixels[(4 * width + 12) * 4] = std::numeric_limits<float>::quiet_NaN();
    pixels[(4 * width + 3) * 4 + 1] = std::numeric_limits<float>::infinity();
    const auto map = edges_of(width, height, pixels);
    // All four channels of every texel are checked, since a blur could carry one bad value to its
    // neighbours.
    for (size_t i = 0; i < map.size(); ++i) ASSERT_TRUE(std::isfinite(map[i])) << i;
}

// ---------------------------------------------------------------------------------------------
// The saturation average

TEST_F(EdgesTest, ASaturationAverageRunsARowAndAColumnPassPerIteration) {
    auto texture = frame(16, 8, constant_frame(16, 8, 0.2f, 0.4f, 0.6f, 1.0f));
    for (size_t iterations : {1u, 2u}) {
        SCOPED_TRACE(iterations);
        // A new log for each count, so the dispatches of the first round are not counted in the
        // second.
        test::DispatchLog log(q());
        SaturationAverage(q(), texture, texture, 1, iterations, false, kLibrary).process();
        const auto dispatches = log.dispatches();
        ASSERT_EQ(dispatches.size(), 2 * iterations);
        for (size_t i = 0; i < dispatches.size(); ++i) {
            EXPECT_EQ(dispatches[i].function, kAverage);
            EXPECT_EQ(dispatches[i].value<int32_t>(2), 1);
            // Even dispatches go along the row with {1, 0}, odd ones along the column with {0, 1};
            // two iterations give row, column, row, column.
            const auto direction = dispatches[i].value<std::array<int32_t, 2>>(3);
            EXPECT_EQ(direction, (i % 2 == 0 ? std::array<int32_t, 2>{1, 0} : std::array<int32_t, 2>{0, 1}));
        }
    }
}

TEST_F(EdgesTest, TheSaturationAverageSpreadsColourAndKeepsEveryLuminance) {
    const size_t width = 21, height = 11;
    std::vector<float> pixels = constant_frame(width, height, 0.3f, 0.3f, 0.3f, 1.0f);
    // Points into pixels, which must not be resized while red is in use; the checks at the end
    // read it again.
    float* red = &pixels[(5 * width + 10) * 4];
    // The alpha of 0.5 differs from the rest of the frame, so an average that also mixed alpha
    // would be noticed.
    red[0] = 0.9f, red[1] = 0.1f, red[2] = 0.1f, red[3] = 0.5f;

    auto source = frame(width, height, pixels);
    auto destination = frame(width, height, {});
    SaturationAverage(q(), source, destination, 2, 1, false, kLibrary).process();
    const auto out = floats_of(destination);

    for (size_t i = 0; i < width * height; ++i) {
        // The intermediate pass is half floats.
        ASSERT_NEAR(luminance(&out[i * 4]), luminance(&pixels[i * 4]), 2e-3f) << i;
        ASSERT_EQ(out[i * 4 + 3], pixels[i * 4 + 3]) << i;
    }
    const float* centre = &out[(5 * width + 10) * 4];
    // The red texel starts with a difference of 0.8 between red and green, so less than 0.4 must
    // remain.
    EXPECT_LT(centre[0] - centre[1], 0.5f * (red[0] - red[1])) << "the red texel loses saturation";
    // With radius 2 the window of column 12 reaches from 10 to 14 and includes the red texel at
    // 10. That of column 13 starts at 11 and misses it.
    const float* neighbour = &out[(5 * width + 12) * 4];
    EXPECT_GT(neighbour[0], neighbour[1]) << "its window takes some of its red";
    const float* outside = &out[(5 * width + 13) * 4];
    EXPECT_NEAR(outside[0], outside[1], 1e-3f) << "beyond the window nothing changes";
}

TEST_F(EdgesTest, TheSaturationAverageInPlaceEqualsOutOfPlace) {
    const size_t width = 30, height = 17;
    // Each channel repeats with a different period, 7 across, 5 down and 11 on the diagonal, so
    // the colour varies from texel to texel.
    std::vector<float> pixels;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            pixels.insert(pixels.end(), {0.1f + 0.03f * float(x % 7), 0.2f + 0.05f * float(y % 5),
                                         0.05f + 0.02f * float((x + y) % 11), 1.0f});
    auto source = frame(width, height, pixels);
    auto apart = frame(width, height, {});
    SaturationAverage(q(), source, apart, 3, 1, false, kLibrary).process();
    auto in_place = frame(width, height, pixels);
    // Here the source is overwritten while the pass runs. The result must still equal that of the
    // separate destination exactly, so no window may mix in values that were already replaced.
    SaturationAverage(q(), in_place, in_place, 3, 1, false, kLibrary).process();
    EXPECT_EQ(floats_of(in_place), floats_of(apart));
}

TEST_F(EdgesTest, AFlatColourAndADarkWindowStayAsTheyAre) {
    // The black pixel has a luminance of 0, the case where scaling by a ratio of luminances would
    // divide zero by zero. The comparison below would fail on a result that is not a number.
    for (const auto& pixel :
         {std::array<float, 4>{0.2f, 0.5f, 0.1f, 1.0f}, std::array<float, 4>{0, 0, 0, 1}}) {
        const auto pixels = constant_frame(9, 9, pixel[0], pixel[1], pixel[2], pixel[3]);
        auto texture = frame(9, 9, pixels);
        SaturationAverage(q(), texture, texture, 2, 1, false, kLibrary).process();
        const auto out = floats_of(texture);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], pixels[i], 1e-3f) << i;
    }
}

}  // namespace
