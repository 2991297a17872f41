/*
 * Checks a two-pass Gaussian blur on a real GPU queue, from its weight and offset tables to the
 * pixels it renders. The fixture turns float vectors into textures, runs the blur and reads the
 * result back, so that the tests compare plain arrays of four floats per texel. Some tests read
 * the tables alone, through get_options() or the generator function, and need no textures. Others
 * render frames whose right answer is known beforehand: a constant, a single dot, a slow wave, or
 * the same blur computed another way.
 */
#include "processing/passes/fast_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "gpu/gpu_fixture.h"

using namespace tamsolen;

namespace {

const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;

struct FastBlurTest : test::QueueFixture {
    std::shared_ptr<TextureHolder> frame(size_t width, size_t height,
                                         const std::vector<float>& pixels) const {
        TextureDesc d;
        d.width = width;
        d.height = height;
        // An empty vector stands for a texture made without initial data, which the tests use just
        // for destinations. Otherwise pixels must hold width * height * 4 floats.
        return d.make(q(), pixels.empty() ? nullptr : pixels.data());
    }
    static std::vector<float> contents(const std::shared_ptr<TextureHolder>& t) {
        std::vector<float> v;
        // A true result from get_contents means failure. EXPECT is used because the ASSERT macros
        // return void and cannot stand in a function that returns a value; after a failure the
        // caller still goes on with v.
        EXPECT_FALSE(t->get_contents(v));
        return v;
    }
    std::vector<float> blurred(float radius, size_t width, size_t height,
                               const std::vector<float>& pixels) const {
        auto source = frame(width, height, pixels);
        auto destination = frame(width, height, {});
        FastBlur blur(q(), source, destination, radius, false, kLibrary);
        blur.process();
        return contents(destination);
    }
};

// A gentle picture: every channel varies slowly, with periods of hundreds of pixels.
std::vector<float> smooth_frame(size_t width, size_t height) {
    std::vector<float> v;
    v.reserve(width * height * 4);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            // One whole sine period spans the frame, so the period is the frame's own size: 256 by
            // 160 pixels in the resolution test, but just 8 by 6 in the clamping test.
            const float u = float(x) / float(width), w = float(y) / float(height);
            // Red stays within 0.1 to 0.9 along x, green does the same along y, and blue runs
            // diagonally within 0.3 to 0.7. Alpha is constant, so a blur must leave it at 1.
            v.insert(v.end(), {0.5f + 0.4f * std::sin(6.2831853f * u), 0.5f + 0.4f * std::cos(6.2831853f * w),
                               0.5f + 0.2f * std::sin(6.2831853f * (u + w)), 1.0f});
        }
    return v;
}

// sample_count counts pairs of neighbouring taps, not single taps, and downscale is the factor by
// which the frame shrinks before the blur.
struct TableCase {
    float radius;
    int sample_count;
    float downscale;
};

TEST_F(FastBlurTest, TablesOfARadiusSumToOneWithOffsetsInsideTheirPairs) {
    // Radii 24 and 25 sit on either side of the switch to half size, where the count falls from 17
    // pairs to 9. The last two rows both come to a radius of 15 in reduced pixels (60 / 4 and 120
    // / 8), and both have 11 pairs.
    const TableCase cases[] = {{0, 1, 1},  {1, 1, 1},   {4, 3, 1},   {24, 17, 1},
                               {25, 9, 2}, {60, 11, 4}, {120, 11, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        // The constructor builds the tables, so they can be read with null textures as long as
        // process() is not called.
        FastBlur blur(q(), nullptr, nullptr, c.radius, false, kLibrary);
        const auto& o = blur.get_options();
        EXPECT_EQ(o.sample_count, c.sample_count);
        EXPECT_EQ(o.downscale, c.downscale);
        // Lengths are in bytes, four to a float. They are asserted before the copies below, which
        // rely on them.
        ASSERT_EQ(o.weights->get_length(), 4u * c.sample_count);
        ASSERT_EQ(o.offsets->get_length(), 4u * c.sample_count);

        std::vector<float> weights(c.sample_count), offsets(c.sample_count);
        ASSERT_FALSE(o.weights->get_contents(weights.data(), weights.size() * 4));
        ASSERT_FALSE(o.offsets->get_contents(offsets.data(), offsets.size() * 4));
        // Each weight is applied twice, once on either side of the centre, so the table itself
        // sums to one half.
        EXPECT_NEAR(2.0 * std::accumulate(weights.begin(), weights.end(), 0.0), 1.0, 1e-5);
        for (int j = 0; j < c.sample_count; ++j) {
            // Pair j stands for taps 2j and 2j + 1, and its offset must lie between them. For
            // radius 4, the offset of pair 2 is 4.22, between 4 and 5.
            EXPECT_GE(offsets[j], 2.0f * j);
            EXPECT_LE(offsets[j], 2.0f * j + 1);
        }
    }
}

TEST_F(FastBlurTest, PairsOfSmallRadiiMatchTheGaussian) {
    std::vector<float> w, o;
    int n = 0;
    // The generator takes a sigma, not a radius: sigma is the radius divided by the square root of
    // two.
    GenerateGaussShaderKernelWeightsAndOffsets(1.0f / 1.4142135f, w, o, n);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(w[0], 0.5f, 1e-6);
    EXPECT_NEAR(o[0], 0.1741f, 1e-4);

    // Emptied so that values left by the call before cannot satisfy the checks that follow.
    w.clear(), o.clear();
    GenerateGaussShaderKernelWeightsAndOffsets(4.0f / 1.4142135f, w, o, n);
    ASSERT_EQ(n, 3);
    // The weights add up to 0.5 (0.29052 + 0.18080 + 0.02868), and the offsets fall in 0 to 1, 2
    // to 3 and 4 to 5.
    const float weights[] = {0.29052f, 0.18080f, 0.02868f}, offsets[] = {0.6347f, 2.3311f, 4.2200f};
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(w[j], weights[j], 1e-4);
        EXPECT_NEAR(o[j], offsets[j], 1e-3);
    }

    w.clear(), o.clear();
    // A sigma of zero gives one pair at offset 0: the centre texel is read twice at 0.5, which
    // leaves the picture as it was.
    GenerateGaussShaderKernelWeightsAndOffsets(0.0f, w, o, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(w, std::vector<float>{0.5f});
    EXPECT_EQ(o, std::vector<float>{0.0f});
}

// The table's own input is held to what it can build before any tap count is made of it: no
// float that is not a number or out of range becomes an integer, and no negative sigma asks for a
// table of size_t(-1) taps.
TEST_F(FastBlurTest, SigmasThatAreNotFiniteOrOutOfRangeGiveBoundedTables) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> widest_w, widest_o;
    int widest = 0;
    // kMaxRadius goes in as the sigma itself, undivided. Sigmas that are too large must end with
    // exactly this table, so the comparisons below have no tolerance.
    GenerateGaussShaderKernelWeightsAndOffsets(FastBlur::kMaxRadius, widest_w, widest_o, widest);
    struct Case {
        const char* name;
        float sigma;
        bool blurs;  // the table of the largest radius; else the single pair (0.5, 0)
    };
    const Case cases[] = {{"not a number", nan, false},     {"negative", -0.5f, false},
                          {"very negative", -1e30f, false}, {"minus infinity", -inf, false},
                          {"above the most", 1e9f, true},   {"infinite", inf, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> w, o;
        // Starts at a count no table can have, so a call that leaves n untouched fails.
        int n = -1;
        GenerateGaussShaderKernelWeightsAndOffsets(c.sigma, w, o, n);
        if (c.blurs) {
            EXPECT_EQ(n, widest);
            EXPECT_EQ(w, widest_w);
            EXPECT_EQ(o, widest_o);
        } else {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(w, std::vector<float>{0.5f});
            EXPECT_EQ(o, std::vector<float>{0.0f});
        }
    }
}

TEST_F(FastBlurTest, RadiiThatAreNotFiniteOrNegativeAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN compares false with every number, so a plain pair of range comparisons can let it
    // through; it must come out as 0, not as a limit.
    EXPECT_EQ(FastBlur::clamp_radius(nan), 0.0f);
    EXPECT_EQ(FastBlur::clamp_radius(-3.0f), 0.0f);
    EXPECT_EQ(FastBlur::clamp_radius(-inf), 0.0f);
    EXPECT_EQ(FastBlur::clamp_radius(inf), FastBlur::kMaxRadius);
    EXPECT_EQ(FastBlur::clamp_radius(7.5f), 7.5f);

    // An infinite radius ends with bounded tables and renders a tiny frame to one flat colour.
    const auto pixels = smooth_frame(8, 6);
    const auto out = blurred(inf, 8, 6, pixels);
    // Looks at alpha alone, which is 1 throughout the source. It stays near 1 as long as the
    // weights sum to one and no NaN gets in.
    for (size_t i = 3; i < out.size(); i += 4) EXPECT_NEAR(out[i], 1.0f, 1e-3);
    // A radius below zero or not a number only copies.
    EXPECT_EQ(blurred(nan, 8, 6, pixels), pixels);
    // The comparison is exact. The frame's sines have more digits than a half float holds, so a
    // copy that went through a half-float intermediate would fail.
    EXPECT_EQ(blurred(-2.0f, 8, 6, pixels), pixels);
}

TEST_F(FastBlurTest, AConstantFrameStaysConstantAtEveryRadius) {
    // Neither side divides by 2, 4 or 8, so the reduced frames of the larger radii do not fit the
    // full one evenly.
    const size_t width = 97, height = 61;
    std::vector<float> pixels;
    for (size_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {0.25f, 0.5f, 0.75f, 1.0f});
    for (float radius : {0.0f, 1.0f, 4.0f, 24.0f, 25.0f, 60.0f, 120.0f}) {
        SCOPED_TRACE(radius);
        const auto out = blurred(radius, width, height, pixels);
        ASSERT_EQ(out.size(), pixels.size());
        float worst = 0;
        for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::fabs(out[i] - pixels[i]));
        // Half-float intermediates hold about three decimal digits.
        EXPECT_LT(worst, 1e-3f);
    }
}

TEST_F(FastBlurTest, ReducedResolutionAgreesWithFullResolutionOnASmoothFrame) {
    const size_t width = 256, height = 160;
    const float radius = 30.0f;  // sigma 21.2: blurred at half size
    const auto pixels = smooth_frame(width, height);

    auto source = frame(width, height, pixels);
    auto reduced = frame(width, height, {});
    auto full = frame(width, height, {});
    FastBlur blur(q(), source, reduced, radius, false, kLibrary);
    // Without this the test could compare two full-size blurs and prove nothing.
    ASSERT_EQ(blur.get_options().downscale, 2.0f);
    blur.process();

    // The same blur with all its pairs at full resolution.
    FastBlur::Options options;
    std::vector<float> w, o;
    // The sigma is in full-size pixels, 30 / 1.4142 = 21.2, and is not divided by the downscale.
    // The call also writes the pair count into options, whose downscale keeps its default.
    GenerateGaussShaderKernelWeightsAndOffsets(radius / 1.4142135f, w, o, options.sample_count);
    options.weights = MemoryHolder::Make(q(), w.data(), w.size() * 4, MemoryDesc::read_write);
    options.offsets = MemoryHolder::Make(q(), o.data(), o.size() * 4, MemoryDesc::read_write);
    blur.fast_process(source, full, options);

    const auto a = contents(reduced), b = contents(full);
    float worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    EXPECT_LT(worst, 0.01f);
}

TEST_F(FastBlurTest, SourceAndDestinationMayBeTheSameTexture) {
    const size_t width = 64, height = 40;
    auto pixels = smooth_frame(width, height);
    // Index (20 * 64 + 30) * 4 is the red channel of the texel at x 30, y 20.
    pixels[(20 * width + 30) * 4] = 8.0f;  // a bright dot that the blur spreads
    // One radius on each side of the switch to a reduced size, so both routes are tried in place.
    for (float radius : {4.0f, 40.0f}) {
        SCOPED_TRACE(radius);
        const auto apart = blurred(radius, width, height, pixels);
        auto texture = frame(width, height, pixels);
        FastBlur(q(), texture, texture, radius, false, kLibrary).process();
        // Exact equality shows that no pass reads texels which the same blur has already
        // overwritten.
        EXPECT_EQ(contents(texture), apart);
        // Guards against two equal but unblurred results: the dot must fall from 8 to below 4.
        EXPECT_LT(apart[(20 * width + 30) * 4], 4.0f);
    }
}

TEST_F(FastBlurTest, ABlurKeepsTheEnergyOfADotAwayFromTheBorder) {
    const size_t width = 81, height = 81;
    std::vector<float> pixels(width * height * 4, 0.0f);
    // The dot has 40 texels on each side, while the last offset for radius 4 is 4.22, so none of
    // its light reaches the border.
    pixels[(40 * width + 40) * 4] = 1.0f;
    const auto out = blurred(4.0f, width, height, pixels);
    double sum = 0;
    for (size_t i = 0; i < out.size(); i += 4) sum += out[i];
    EXPECT_NEAR(sum, 1.0, 2e-3);
    // Symmetric about the dot.
    EXPECT_NEAR(out[(40 * width + 37) * 4], out[(40 * width + 43) * 4], 1e-4);
    EXPECT_NEAR(out[(37 * width + 40) * 4], out[(43 * width + 40) * 4], 1e-4);
    EXPECT_GT(out[(40 * width + 40) * 4], out[(40 * width + 42) * 4]);
}

// The line pass reads at offsets it is given; offsets that are not finite read the row's edge
// texels instead of converting a NaN or an infinity to an index.
TEST_F(FastBlurTest, OffsetsThatAreNotFiniteReadTheEdges) {
    const size_t width = 8, height = 2;
    auto source = frame(width, height, std::vector<float>(width * height * 4, 0.5f));
    auto destination = frame(width, height, {});
    // Applied on both sides, these weights sum to 1, so a source of 0.5 must give 0.5 wherever the
    // reads land.
    const float weights[] = {0.25f, 0.25f};
    const float offsets[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    auto w = MemoryHolder::Make(q(), weights, sizeof weights, MemoryDesc::read_write);
    auto o = MemoryHolder::Make(q(), offsets, sizeof offsets, MemoryDesc::read_write);
    Kernel line(q(), "kernel_convolve2_line", source, destination, false, kLibrary);
    // The second argument of each set is the binding index: weights at 2, offsets at 3, the pair
    // count (2) at 4 and the direction, along x, at 5. The lambda captures by reference, so w and
    // o must live until process() has run.
    line.encoder = [&](CommandEncoder& e) {
        e.set(w, 2);
        e.set(o, 3);
        e.set(2, 4);
        e.set(math::float2{1.0f, 0.0f}, 5);
    };
    line.process();
    // A NaN is equal to nothing, so one that reached the output would fail here too.
    for (float v : contents(destination)) ASSERT_EQ(v, 0.5f);
}

TEST_F(FastBlurTest, AMissingTextureIsRefused) {
    // Construction accepts null textures, as the table test needs; the refusal comes at process().
    FastBlur blur(q(), nullptr, nullptr, 4.0f, false, kLibrary);
    EXPECT_THROW(blur.process(), std::runtime_error);
}

}  // namespace
