// The generic passes against the installed kernel library: pass-through, resample, blend, morphology.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "gpu/passes/blend_kernel.h"
#include "gpu/passes/morph_kernel.h"
#include "gpu/passes/pass_kernel.h"
#include "gpu/passes/resample_kernel.h"
#include "gpu_fixture.h"
#include "installed_library.h"
#include "metallib/half.h"

using namespace tamsolen;
using test::floats_of;
using test::frame_desc;
using test::kInstalledLibrary;

namespace {

// Makes the source and destination textures of the tests below on the fixture's queue. Only the
// data pointer of `pixels` is handed over, so the vector must already hold w * h * 4 floats, row
// by row.
struct PassesTest : test::QueueFixture {
    std::shared_ptr<TextureHolder> texture(size_t w, size_t h, const std::vector<float>& pixels) {
        return TextureHolder::Make(q(), frame_desc(w, h), pixels.data());
    }
    std::shared_ptr<TextureHolder> constant(size_t w, size_t h, float r, float g, float b, float a) {
        return texture(w, h, test::constant_frame(w, h, r, g, b, a));
    }
    // Nothing is uploaded here, so a test may read the result only after a pass has written to it.
    std::shared_ptr<TextureHolder> empty(size_t w, size_t h) { return frame_desc(w, h).make(q()); }
};

// An image of `w` × `h` with a single channel value per pixel, the same in r, g, b and alpha 1.
std::vector<float> grey(size_t w, size_t h, const std::vector<float>& values) {
    std::vector<float> v;
    // `values` is indexed without a check and needs at least w * h entries in row order. A 2.0
    // becomes the texel 2, 2, 2, 1.
    for (size_t i = 0; i < w * h; ++i) v.insert(v.end(), {values[i], values[i], values[i], 1.0f});
    return v;
}

// The counterpart of `grey`: keeps the first of every four floats, so texel (x, y) of an image w
// wide ends up at index y * w + x.
std::vector<float> reds(const std::vector<float>& rgba) {
    std::vector<float> r;
    for (size_t i = 0; i < rgba.size(); i += 4) r.push_back(rgba[i]);
    return r;
}

TEST_F(PassesTest, PassKernelCopiesAnEqualDescriptionUnchanged) {
    std::vector<float> pixels(5 * 3 * 4);
    // Scales by powers of two from 1/8 to 8, which adds no rounding: i = 0 gives -20 / 8 = -2.5
    // and i = 6 gives -14 * 8 = -112. The values cover both signs and have fractions, so clamping
    // or quantising would show.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::ldexp(float(i) - 20.0f, int(i % 7) - 3);
    // Negative zero equals positive zero under ==, so a lost sign is visible only to the byte
    // comparison at the end.
    pixels[3] = -0.0f;
    // Far beyond the half-float maximum of 65504, so a detour through half precision would not
    // bring it back.
    pixels[6] = 1e30f;
    auto source = texture(5, 3, pixels);
    auto destination = empty(5, 3);
    PassKernel(q(), source, destination, false, kInstalledLibrary).process();
    const auto out = floats_of(destination);
    ASSERT_EQ(out.size(), pixels.size());
    EXPECT_EQ(std::memcmp(out.data(), pixels.data(), out.size() * sizeof(float)), 0);
}

TEST_F(PassesTest, PassKernelResamplesIntoAnotherSizeInsteadOfCropping) {
    auto source = texture(2, 2, grey(2, 2, {0.0f, 1.0f, 2.0f, 3.0f}));
    auto small = empty(1, 1);
    // Built without textures, so one kernel can serve two destinations of different size through
    // `process(source, destination)`.
    PassKernel kernel(q(), false, kInstalledLibrary);
    kernel.process(source, small);
    EXPECT_FLOAT_EQ(floats_of(small)[0], 1.5f);  // the mean, not the first texel

    auto large = empty(4, 4);
    kernel.process(source, large);
    const auto r = reds(floats_of(large));
    // Output 0 has its centre at source coordinate 0.5 / 2 - 0.5 = -0.25 and output 3 at 1.25.
    // Both lie outside the sample centres 0 and 1 and clamp to the nearest one, so the four
    // corners repeat the source texels exactly. Index 12 is the first texel of the last row.
    EXPECT_FLOAT_EQ(r[0], 0.0f);
    EXPECT_FLOAT_EQ(r[3], 1.0f);
    EXPECT_FLOAT_EQ(r[12], 2.0f);
    EXPECT_FLOAT_EQ(r[15], 3.0f);
}

TEST_F(PassesTest, AConstantFrameStaysConstantThroughEveryModeAndScale) {
    auto source = constant(12, 9, 0.3f, -2.0f, 7.5f, 0.6f);
    // Covers the equal size, plain reduction, one axis shrinking more than the other, exact
    // doubling, a single texel, and one axis growing while the other shrinks. A filter whose
    // weights do not add up to one, at the edges too, would change the constant.
    const std::pair<size_t, size_t> sizes[] = {{12, 9}, {6, 3}, {5, 7}, {24, 18}, {1, 1}, {31, 2}};
    for (auto mode : {ResampleKernel::bilinear, ResampleKernel::bicubic, ResampleKernel::box_average}) {
        ResampleKernel kernel(q(), mode, false, kInstalledLibrary);
        for (auto [w, h] : sizes) {
            auto destination = empty(w, h);
            kernel.process(source, destination);
            const auto out = floats_of(destination);
            for (size_t i = 0; i < out.size(); i += 4) {
                ASSERT_NEAR(out[i], 0.3f, 1e-6f) << mode << " " << w << "x" << h;
                ASSERT_NEAR(out[i + 1], -2.0f, 1e-5f) << mode << " " << w << "x" << h;
                ASSERT_NEAR(out[i + 2], 7.5f, 1e-5f) << mode << " " << w << "x" << h;
                ASSERT_NEAR(out[i + 3], 0.6f, 1e-6f) << mode << " " << w << "x" << h;
            }
        }
    }
}

// 2 × 2 blocks alternate like a checkerboard, and each block holds four different values.
std::vector<float> block_checkerboard(size_t blocks, std::vector<float>& means) {
    const size_t side = blocks * 2;
    std::vector<float> values(side * side);
    means.assign(blocks * blocks, 0.0f);
    for (size_t y = 0; y < side; ++y)
        for (size_t x = 0; x < side; ++x) {
            // Integer division finds the block and the parity of its coordinates picks the level.
            // Pixel (3, 0) is in block (1, 0), which is odd and therefore bright: 8 + 1 = 9.
            const bool dark = ((x / 2) + (y / 2)) % 2 == 0;
            const float v = (dark ? 0.0f : 8.0f) + float((x % 2) + 2 * (y % 2));
            values[y * side + x] = v;
            // Each of the four pixels adds a quarter of its value. A dark block holds 0, 1, 2, 3
            // and averages 1.5; a bright one holds 8 to 11 and averages 9.5.
            means[(y / 2) * blocks + x / 2] += v / 4.0f;
        }
    return grey(side, side, values);
}

TEST_F(PassesTest, BilinearHalvingOfABlockCheckerboardGivesTheBlockMeans) {
    std::vector<float> means;
    auto source = texture(8, 8, block_checkerboard(4, means));
    auto destination = empty(4, 4);
    // When halving, output x is centred at source coordinate 2x + 0.5, midway between two texels
    // on each axis, so bilinear weights are all 1/4 and give the block mean. Sampling half a texel
    // off would mix in neighbouring blocks, whose level differs by 8.
    ResampleKernel(q(), source, destination, ResampleKernel::bilinear, false, kInstalledLibrary).process();
    const auto r = reds(floats_of(destination));
    for (size_t i = 0; i < means.size(); ++i) EXPECT_FLOAT_EQ(r[i], means[i]) << i;
}

TEST_F(PassesTest, BoxAverageOfAQuarterSizeGivesTheMeanOfEachFourByFourArea) {
    std::vector<float> values(8 * 8);
    std::vector<float> means(4, 0.0f);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = float((i * 37) % 11);
        // Maps the pixel to its 4 × 4 area by row and column. For i = 29 the pixel is row 3,
        // column 5, so it adds to means[1]; its value is 1073 % 11 = 6.
        means[(i / 8 / 4) * 2 + (i % 8) / 4] += values[i] / 16.0f;
    }
    auto source = texture(8, 8, grey(8, 8, values));
    auto destination = empty(2, 2);
    ResampleKernel(q(), source, destination, ResampleKernel::box_average, false, kInstalledLibrary).process();
    const auto r = reds(floats_of(destination));
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(r[i], means[i], 1e-5f) << i;
}

TEST_F(PassesTest, BicubicPassesThroughTheSamplesWhenDoubling) {
    // Doubling puts every other output between two samples; a linear ramp must stay a linear ramp.
    std::vector<float> ramp(8 * 1);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i);
    auto source = texture(8, 1, grey(8, 1, ramp));
    auto destination = empty(16, 1);
    ResampleKernel(q(), source, destination, ResampleKernel::bicubic, false, kInstalledLibrary).process();
    // The checked range below keeps all four cubic taps inside the row: output 3 sits at 1.25 and
    // uses samples 0 to 3, output 12 sits at 5.75 and uses samples 4 to 7. Output 2, at 0.75,
    // would already need sample -1.
    const auto r = reds(floats_of(destination));
    // Away from the clamped edges, output x sits at source coordinate (x + 0.5) / 2 - 0.5.
    for (size_t x = 3; x < 13; ++x) EXPECT_NEAR(r[x], (float(x) + 0.5f) / 2.0f - 0.5f, 1e-5f) << x;
}

TEST_F(PassesTest, TheResampleFunctionIsChosenByModeAtConstruction) {
    // The mode serves as an index into these names, so their order has to match the enumeration.
    EXPECT_EQ(_resample_kernel_name_,
              (std::vector<std::string>{"kernel_bilinear", "kernel_bicubic", "kernel_box_average"}));
    EXPECT_EQ(ResampleKernel(q(), ResampleKernel::box_average, false, kInstalledLibrary).get_name(),
              "kernel_box_average");
    // Three modes have names, so 3 is the first value past the end. No pass is run here: the
    // constructor itself must throw.
    EXPECT_NE(test::runtime_error_of([&] {
                  ResampleKernel(q(), static_cast<ResampleKernel::Mode>(3), false, kInstalledLibrary);
              }).find("Resample mode 3 is not known"),
              std::string::npos);
}

// Keeps what setup binds, by index.
class RecordingEncoder final : public CommandEncoder {
  public:
    using CommandEncoder::set;
    size_t get_block_max_size() const override { return 1024; }
    void set(const std::shared_ptr<TextureHolder>& t, int index) override { textures[index] = t; }
    // Memory bindings are dropped, as the test below looks only at textures and plain values.
    void set(const std::shared_ptr<MemoryHolder>&, int) override {}
    void set(const void* bytes, size_t length, int index) override {
        const auto* b = static_cast<const uint8_t*>(bytes);
        // Copies the bytes during the call, because the pointer may refer to a local variable of
        // `setup` that is gone when the test looks.
        values[index].assign(b, b + length);
    }
    std::map<int, std::shared_ptr<TextureHolder>> textures;
    std::map<int, std::vector<uint8_t>> values;
};

TEST_F(PassesTest, BlendWithoutAMaskBindsTheNeutralMask) {
    auto overlay = constant(2, 2, 1, 1, 1, 1);
    BlendKernel blend(q(), overlay, 0.5f, TSLN_BlendingNormal, ResampleKernel::bicubic, false,
                      kInstalledLibrary);
    RecordingEncoder e;
    // Calls `setup` directly on the recorder, so the bindings can be examined without a source, a
    // destination or a GPU run.
    blend.setup(e);
    EXPECT_EQ(e.textures[2], overlay);
    EXPECT_EQ(e.values[3], std::vector<uint8_t>{1});
    EXPECT_EQ(e.values[5].size(), 4u);
    // The integer 1 as four little-endian bytes.
    EXPECT_EQ(e.values[6], (std::vector<uint8_t>{1, 0, 0, 0}));
    const auto mask = e.textures[7];
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->get_width(), 1u);
    EXPECT_EQ(mask->get_height(), 1u);
    // A mask of all ones leaves the blend at full strength in every channel, so the blend needs no
    // separate path for a missing mask.
    EXPECT_EQ(floats_of(mask), (std::vector<float>{1, 1, 1, 1}));

    auto own_mask = constant(1, 1, 0, 0, 0, 0);
    blend.set_mask(own_mask);
    EXPECT_EQ(blend.get_mask(), own_mask);
    // Passing null brings the neutral mask back instead of leaving the kernel without one;
    // `get_mask` therefore still returns a readable texture.
    blend.set_mask(nullptr);
    EXPECT_EQ(floats_of(blend.get_mask()), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(PassesTest, BlendModesUnderOpacityAndMask) {
    // One blend and the pixel it must produce. The result moves from source to blended colour by
    // opacity times mask, per channel: Normal at opacity 0.5 gives red 0.2 + (0.5 - 0.2) * 0.5 =
    // 0.35, and a mask with 0 in green keeps the source's 0.4. The expected alpha is the source's
    // 0.7 in each case.
    struct Case {
        BlendKernel::Mode mode;
        float opacity;
        std::vector<float> mask;  // empty: neutral
        // Worked from the two colours below: Multiply red is 0.2 * 0.5 = 0.1, Screen red is 1 -
        // 0.8 * 0.5 = 0.6, Overlay blue is 1 - 2 * 0.2 * 0.75 = 0.7, SoftLight blue is 0.5 * 0.64
        // + 0.5 * 0.8 = 0.72. Add gives blue 1.05, which shows that results are not clamped to 1.
        std::vector<float> expected;
    };
    // source (0.2, 0.4, 0.8, 0.7), overlay (0.5, 0.5, 0.25, 1)
    const Case cases[] = {
        {TSLN_BlendingNormal, 1.0f, {}, {0.5f, 0.5f, 0.25f, 0.7f}},
        {TSLN_BlendingNormal, 0.5f, {}, {0.35f, 0.45f, 0.525f, 0.7f}},
        {TSLN_BlendingNormal, 1.0f, {1, 0, 1, 1}, {0.5f, 0.4f, 0.25f, 0.7f}},
        {TSLN_BlendingMultiply, 1.0f, {}, {0.1f, 0.2f, 0.2f, 0.7f}},
        {TSLN_BlendingScreen, 1.0f, {}, {0.6f, 0.7f, 0.85f, 0.7f}},
        {TSLN_BlendingOverlay, 1.0f, {}, {0.2f, 0.4f, 0.7f, 0.7f}},
        {TSLN_BlendingSoftLight, 1.0f, {}, {0.2f, 0.4f, 0.72f, 0.7f}},
        {TSLN_BlendingAdd, 1.0f, {}, {0.7f, 0.9f, 1.05f, 0.7f}},
        {static_cast<BlendKernel::Mode>(99), 1.0f, {}, {0.5f, 0.5f, 0.25f, 0.7f}},  // unknown: normal
    };
    auto source = constant(3, 2, 0.2f, 0.4f, 0.8f, 0.7f);
    auto overlay = constant(5, 5, 0.5f, 0.5f, 0.25f, 1.0f);  // another size: sampled
    for (const Case& c : cases) {
        auto destination = empty(3, 2);
        auto mask = c.mask.empty() ? nullptr : texture(1, 1, c.mask);
        BlendKernel(q(), source, destination, overlay, mask, c.opacity, c.mode, ResampleKernel::bilinear,
                    false, kInstalledLibrary)
            .process();
        const auto out = floats_of(destination);
        // All inputs are constant frames, so each pixel of the 3 × 2 result has to match the same
        // four expected values.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], c.expected[i % 4], 1e-6f) << "mode " << c.mode << " opacity " << c.opacity;
    }
}

TEST_F(PassesTest, LuminosityKeepsTheSourceColourAtTheOverlaysLuminance) {
    auto source = constant(2, 2, 0.2f, 0.4f, 0.8f, 1.0f);
    auto overlay = constant(2, 2, 0.9f, 0.1f, 0.1f, 1.0f);
    auto destination = empty(2, 2);
    BlendKernel(q(), source, destination, overlay, nullptr, 1.0f, TSLN_BlendingLuminosity,
                ResampleKernel::bilinear, false, kInstalledLibrary)
        .process();
    const auto out = floats_of(destination);
    // The weights add up to 1, so adding one offset to all three channels moves the luma by that
    // offset. Here the source has 0.38636 and the overlay 0.27008, an offset of -0.11628, giving
    // about (0.084, 0.284, 0.684). No channel turns negative, so the differences between channels
    // can be compared directly.
    auto luma = [](float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; };
    EXPECT_NEAR(luma(out[0], out[1], out[2]), luma(0.9f, 0.1f, 0.1f), 1e-6f);
    EXPECT_NEAR(out[1] - out[0], 0.2f, 1e-6f);  // the source's colour differences stay
    EXPECT_NEAR(out[2] - out[1], 0.4f, 1e-6f);
}

TEST_F(PassesTest, BlendWithoutAnOverlayRefusesToRun) {
    auto source = constant(2, 2, 0, 0, 0, 1);
    // Construction without an overlay is allowed, since one may be set later; the error is due
    // only when the pass runs.
    BlendKernel blend(q(), 1.0f, TSLN_BlendingNormal, ResampleKernel::bilinear, false, kInstalledLibrary);
    EXPECT_NE(test::runtime_error_of([&] { blend.process(source, empty(2, 2)); }).find("has no overlay"),
              std::string::npos);
}

// A single bright texel in the middle of a dark 9 × 9 frame.
std::vector<float> dot_frame(float background, float dot) {
    std::vector<float> v(81, background);
    // Index 40, the centre. Four texels remain on each side, so squares up to side 9 fit without
    // being cut off by the border.
    v[4 * 9 + 4] = dot;
    return grey(9, 9, v);
}

// The side of the square of texels whose red differs from the background.
size_t square_side(const std::vector<float>& rgba, float background) {
    size_t count = 0;
    // Counts texels and takes the root, so 25 changed texels mean side 5. The positions are not
    // looked at: the result is meaningful only if the changed area is a square. The exact
    // comparison works because the backgrounds 0 and 1 have exact half-float values.
    for (size_t i = 0; i < rgba.size(); i += 4) count += rgba[i] != background;
    return size_t(std::lround(std::sqrt(double(count))));
}

TEST_F(PassesTest, DilationGrowsASquareByTheSizePerIteration) {
    auto source = texture(9, 9, dot_frame(0.0f, 1.0f));
    // The expected side is 1 + 2 * size * iterations: size 2 once and size 1 twice both give 5,
    // and three iterations of size 1 give 7.
    for (auto [size, iterations, side] : {std::tuple{1u, 1u, 3u}, {2u, 1u, 5u}, {1u, 2u, 5u}, {1u, 3u, 7u}}) {
        auto destination = empty(9, 9);
        DilateKernel(q(), source, destination, size, iterations, false, kInstalledLibrary).process();
        EXPECT_EQ(square_side(floats_of(destination), 0.0f), side) << size << " " << iterations;
    }
}

TEST_F(PassesTest, ErosionGrowsADarkSquare) {
    auto source = texture(9, 9, dot_frame(1.0f, 0.0f));
    auto destination = empty(9, 9);
    ErodeKernel kernel(q(), 1, 1, false, kInstalledLibrary);
    // Replaces the single iteration given at construction, so the dark square reaches side 5
    // instead of 3.
    kernel.set_iterations(2);
    kernel.process(source, destination);
    EXPECT_EQ(square_side(floats_of(destination), 1.0f), 5u);
}

TEST_F(PassesTest, MorphologyWithoutIterationsLeavesTheDestinationAndPassesThroughHalfFloats) {
    auto source = constant(4, 4, 0.1f, 0.1f, 0.1f, 1.0f);
    // Filled with 9, a value the source does not contain, so any write by the pass with zero
    // iterations would be noticed.
    auto destination = constant(4, 4, 9, 9, 9, 9);
    DilateKernel kernel(q(), source, destination, 1, 0, false, kInstalledLibrary);
    kernel.process();
    EXPECT_EQ(floats_of(destination)[0], 9.0f);

    // The same kernel keeps its textures and now does write. 0.1 has no exact half-float form; the
    // nearest is 0.0999755859375, so the expected value below goes through the same conversion.
    kernel.set_iterations(1);
    kernel.process();
    // The row pass writes a half-float intermediate, even into a full-float destination.
    EXPECT_EQ(floats_of(destination)[0], tsln::kl::half_to_float(tsln::kl::float_to_half(0.1f)));
}

TEST_F(PassesTest, MorphologyWithoutADestinationThrows) {
    // A null destination is accepted at construction and reported by `process`, because the
    // textures can also be supplied later.
    DilateKernel kernel(q(), constant(2, 2, 0, 0, 0, 0), nullptr, 1, 1, false, kInstalledLibrary);
    EXPECT_NE(test::runtime_error_of([&] { kernel.process(); }).find("has no destination"),
              std::string::npos);
}

}  // namespace
