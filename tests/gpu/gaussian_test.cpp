// Weight vectors of the convolution passes: the Gaussian generator's sizes and scales, the
// Gaussian, table, box and deresolution makers, and what absurd radii and accuracies give.
#include "gpu/passes/gaussian.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <vector>

#include "gpu/passes/convolution.h"

using namespace tamsolen;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Generated {
    std::vector<float> weights;
    float scale;
};

Generated gaussian(float radius, float accuracy, int channel = 0) {
    Generated g;
    std::array<float, 4> r{};
    // The other three channels keep radius 0. The index is unchecked, so channel must be 0 to 3;
    // the test of bad channels calls weights() directly.
    r[size_t(channel)] = radius;
    g.scale = GaussianBlur::weights(channel, g.weights, std::any(GaussianBlurOptions{r, accuracy}));
    return g;
}

float sum(const std::vector<float>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0f);
}

// Each weight must equal its mirror exactly and be smaller than its inner neighbour, so the centre
// is the single peak. A failed ASSERT leaves this helper only, not the calling test.
void expect_normalised_symmetric_bell(const std::vector<float>& w) {
    ASSERT_EQ(w.size() % 2, 1u);
    EXPECT_NEAR(sum(w), 1.0f, 1e-6f);
    const size_t c = w.size() / 2;
    for (size_t i = 0; i < c; ++i) {
        EXPECT_EQ(w[i], w[w.size() - 1 - i]) << i;
        EXPECT_LT(w[i], w[i + 1]) << i;
    }
}

// sigma is half the radius after scaling: radius 40 at scale 0.25 works as 10, so sigma is 5.
// Radii 17 and 18 sit on either side of the first halving.
struct GeneratorCase {
    float radius, accuracy;
    size_t count;
    float scale, sigma;
};

TEST(GaussianGenerator, SizesAndScalesOfTheTable) {
    const GeneratorCase cases[] = {
        {4, 0.001f, 11, 1.0f, 2.0f},    {40, 0.001f, 23, 0.25f, 5.0f}, {120, 0.001f, 35, 0.125f, 7.5f},
        {4, 1e-8f, 15, 1.0f, 2.0f},     {17, 0.001f, 39, 1.0f, 8.5f},  {18, 0.001f, 23, 0.5f, 4.5f},
        {0.5f, 0.001f, 7, 1.0f, 0.25f}, {1, 0.001f, 7, 1.0f, 0.5f},    {80, 0.001f, 23, 0.125f, 5.0f},
        {20, 0.001f, 23, 0.5f, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " accuracy " << c.accuracy);
        const Generated g = gaussian(c.radius, c.accuracy);
        ASSERT_EQ(g.weights.size(), c.count);
        EXPECT_EQ(g.scale, c.scale);
        expect_normalised_symmetric_bell(g.weights);
        // Neighbouring taps fall off as the Gaussian of the sigma (half the working radius).
        const size_t m = c.count / 2;
        // Dividing neighbours cancels the normalisation. For sigma 2 the ratio is exp(-0.125),
        // about 0.88.
        EXPECT_NEAR(g.weights[m + 1] / g.weights[m], std::exp(-0.5 / (c.sigma * c.sigma)), 1e-6);
    }
}

TEST(GaussianGenerator, ZeroRadiusAndEmptyDataLeaveTheChannelAlone) {
    // Filled beforehand to show that a channel without options has its old weights cleared.
    std::vector<float> w{1, 2, 3};
    EXPECT_EQ(GaussianBlur::weights(0, w, std::nullopt), 1.0f);
    EXPECT_TRUE(w.empty());
    EXPECT_TRUE(gaussian(0, 0.001f).weights.empty());
    EXPECT_TRUE(gaussian(4, 0.001f, 3).weights.size() == 11);
}

TEST(GaussianGenerator, WrongDataAndChannelThrow) {
    std::vector<float> w;
    EXPECT_THROW(GaussianBlur::weights(0, w, std::any(42)), std::bad_any_cast);
    EXPECT_THROW(GaussianBlur::weights(4, w, std::any(GaussianBlurOptions{})), std::out_of_range);
    EXPECT_THROW(GaussianBlur::weights(-1, w, std::any(GaussianBlurOptions{})), std::out_of_range);
    EXPECT_THROW(OpticalResolution::weights(0, w, std::any(42)), std::bad_any_cast);
    EXPECT_THROW(OpticalResolution::weights(4, w, std::any(DeresolutionOptions{})), std::out_of_range);
}

TEST(GaussianGenerator, AbsurdRadiiAreRefusedOrClamped) {
    for (float r : {-1.0f, -kInf, kNaN}) {
        const Generated g = gaussian(r, 0.001f);
        EXPECT_TRUE(g.weights.empty()) << r;
        EXPECT_EQ(g.scale, 1.0f) << r;
    }
    // Radii that are too large are cut to kMaximumRadius, so they share its tap count and the
    // scale 1/1024, which is ten halvings.
    for (float r : {kInf, 1e30f, std::numeric_limits<float>::max()}) {
        const Generated g = gaussian(r, 0.001f);
        EXPECT_EQ(g.weights.size(), gaussian(GaussianBlur::kMaximumRadius, 0.001f).weights.size()) << r;
        EXPECT_EQ(g.scale, 1.0f / 1024.0f) << r;
        expect_normalised_symmetric_bell(g.weights);
    }
}

TEST(GaussianGenerator, AccuraciesOutsideTheOpenIntervalAreClamped) {
    for (float a : {0.0f, -1.0f, 1.0f, 2.0f, kNaN, kInf, -kInf}) {
        SCOPED_TRACE(a);
        const Generated g = gaussian(10, a);
        // Radius 10 has sigma 5, which gets 23 taps at accuracy 0.001 in the size table. The upper
        // bound keeps accuracy 0 from asking for an endless tail.
        ASSERT_GE(g.weights.size(), 23u);
        EXPECT_LT(g.weights.size(), 200u);
        expect_normalised_symmetric_bell(g.weights);
    }
    EXPECT_EQ(gaussian(10, kNaN).weights.size(), gaussian(10, 0.001f).weights.size());
}

TEST(GaussianKernel, SmallSizes) {
    std::vector<float> w{5, 5};
    math::make_gaussian_kernel(w, 1, 3.0f);
    EXPECT_EQ(w, std::vector<float>{1.0f});
    math::make_gaussian_kernel(w, 0, 3.0f);
    EXPECT_TRUE(w.empty());
    // A sigma that is not positive is the impulse, not a vector of NaNs.
    for (float sigma : {0.0f, -2.0f, kNaN, kInf}) {
        math::make_gaussian_kernel(w, 5, sigma);
        EXPECT_EQ(w, (std::vector<float>{0, 0, 1, 0, 0})) << sigma;
    }
}

TEST(GaussianTable, UntruncatedTailIsTaperedAndTheMassAddsUp) {
    std::pair<std::vector<float>, std::vector<float>> out;
    math::make_gaussian_kernel(out, 6.0f, 0.001f, 64);
    const auto& [first, second] = out;
    const size_t n = first.size();
    // sqrt(-2 ln 0.001) is about 3.717; times 6 gives 22.3, rounded up 23, and the centre makes
    // 24. The limit of 64 is higher, so nothing is cut.
    ASSERT_EQ(n, 24u);  // ceil(sqrt(-2 ln 0.001) * 6) + 1
    ASSERT_EQ(second.size(), n);
    for (size_t i = 1; i < n; ++i) EXPECT_LT(first[i], first[i - 1]) << i;
    EXPECT_GT(first.back(), 0.0f);
    // The table holds the centre and one side, so all entries but the centre count twice.
    EXPECT_NEAR(first[0] + 2.0f * std::accumulate(first.begin() + 1, first.end(), 0.0f), 1.0f, 1e-6f);
    // second holds the one-sided mass beyond a tap: past the centre that is half of the total less
    // half of the centre tap.
    EXPECT_EQ(second[0], 0.5f - 0.5f * first[0]);
    EXPECT_NEAR(second.back(), 0.0f, 1e-6f);
    // The tapered taps lie on one parabola in the distance to the end: sqrt(w) grows by the distance.
    const float q = std::sqrt(first[n - 1]);
    // d counts back from one step past the end, where the parabola reaches zero, so the last three
    // weights stand as 1 to 4 to 9.
    for (size_t d = 2; d <= 3; ++d) EXPECT_NEAR(std::sqrt(first[n - d]) / float(d), q, 1e-6f) << d;
    // and the untouched head is the Gaussian itself.
    EXPECT_NEAR(first[1] / first[0], std::exp(-0.5f / 36.0f), 1e-6f);
}

TEST(GaussianTable, TruncatedKernelIsNormalisedByTheFullGaussian) {
    std::pair<std::vector<float>, std::vector<float>> out;
    math::make_gaussian_kernel(out, 10.0f, 0.001f, 0);
    // Sigma 10 needs 39 entries: 37.2 rounded up to 38, plus the centre. A limit of 0 gives 16
    // here, while the 40 used below leaves room for them all.
    ASSERT_EQ(out.first.size(), 16u);
    // 2.5066283 is the square root of 2 pi, so the centre is the plain density, about 0.0399, not
    // scaled up for the missing tail.
    EXPECT_NEAR(out.first[0], 1.0f / (10.0f * 2.5066283f), 1e-7f);
    EXPECT_GT(out.second.back(), 0.05f);  // the mass beyond the truncation
    math::make_gaussian_kernel(out, 10.0f, 0.001f, 40);
    EXPECT_EQ(out.first.size(), 39u);
}

TEST(GaussianTable, AbsurdArgumentsGiveFiniteTables) {
    std::pair<std::vector<float>, std::vector<float>> out;
    for (float sigma : {0.0f, -1.0f, kNaN, kInf}) {
        math::make_gaussian_kernel(out, sigma, 0.001f, 0);
        EXPECT_EQ(out.first, std::vector<float>{1.0f}) << sigma;
    }
    for (float accuracy : {0.0f, -1.0f, 1.0f, 2.0f, kNaN}) {
        math::make_gaussian_kernel(out, 3.0f, accuracy, 0);
        ASSERT_FALSE(out.first.empty());
        for (float w : out.first) EXPECT_TRUE(std::isfinite(w)) << accuracy;
    }
}

TEST(GaussianBoxes, AppendsTheClassicWidths) {
    std::vector<float> widths{7.0f};
    // Three equal boxes with a total variance of 4 would each be sqrt(17), about 4.12, wide. The
    // odd widths on either side, 3 and 5, are mixed instead; 3, 3, 5 has variance 10/3. The 7
    // already there must survive.
    math::make_gaussian_boxes(widths, 2.0f, 3);
    EXPECT_EQ(widths, (std::vector<float>{7, 3, 3, 5}));
    math::make_gaussian_boxes(widths, 2.0f, 0);
    EXPECT_EQ(widths.size(), 4u);
    math::make_gaussian_boxes(widths, kNaN, 3);
    EXPECT_EQ(widths.size(), 4u);
}

TEST(MagicResampler, LengthsAndShape) {
    // The first three radii share 15 taps, so the length alone doesn't show how far the weights
    // reach; the last check looks at which taps are non-zero.
    const std::pair<float, size_t> cases[] = {{1, 15}, {2, 15}, {4, 15}, {5, 19}, {10, 27}};
    for (const auto& [radius, taps] : cases) {
        std::vector<float> w;
        math::magic_resampler(radius, w);
        ASSERT_EQ(w.size(), taps) << radius;
        EXPECT_NEAR(sum(w), 1.0f, 1e-6f);
        for (size_t i = 0; i < w.size() / 2; ++i) EXPECT_EQ(w[i], w[w.size() - 1 - i]);
    }
    std::vector<float> w;
    math::magic_resampler(1, w);
    // The centre of 15 taps is index 7, so radius 1 reaches one tap to either side and the rest is
    // zero padding.
    for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i] != 0.0f, i >= 6 && i <= 8) << i;
}

TEST(MagicResampler, ZeroAndAbsurdRadii) {
    std::vector<float> w{3, 3};
    for (float r : {0.0f, -2.0f, kNaN, -kInf}) {
        math::magic_resampler(r, w);
        // No blur is a single tap of 1 here, where GaussianBlur::weights gives an empty vector.
        EXPECT_EQ(w, std::vector<float>{1.0f}) << r;
    }
    std::vector<float> capped;
    math::magic_resampler(math::kMaximumResamplerRadius, capped);
    for (float r : {kInf, 1e30f}) {
        math::magic_resampler(r, w);
        EXPECT_EQ(w, capped) << r;
    }
}

}  // namespace
