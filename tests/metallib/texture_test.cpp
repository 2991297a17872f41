/*
 * Checks texture sampling and the kernel entry point on small images in host memory. Image
 * describes its own texels as a binding, which is either wrapped in a Texture and sampled or
 * passed to run_group with a small counting kernel. The kernel writes into the same texels, so the
 * tests read its results straight from the Image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

// Float RGBA texels in host memory, viewed as a kernel sees a bound texture.
struct Image {
    uint32_t width, height, depth;
    std::vector<float4> texels;
    Image(uint32_t w, uint32_t h, uint32_t d = 1)
        : width(w), height(h), depth(d), texels(size_t(w) * h * d) {}
    // The binding points into texels, so assigning or resizing the vector afterwards can leave it
    // dangling; the tests fill the texels first. A row is width * 16 bytes, four 32-bit floats per
    // texel.
    TSLN_KL_Texture binding() {
        return {texels.data(),        uint32_t(Format::RGBA32Float), 2, width, height, depth, 0,
                uint64_t(width) * 16, uint64_t(width) * height * 16};
    }
    // The descriptor is kept in the Image, not in a local, so it lives as long as the Image does.
    Texture view() {
        binding_ = binding();
        return Texture(binding_);
    }
    TSLN_KL_Texture binding_{};
};

void expect_near(const float4& a, const float4& b) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-6f) << "lane " << i;
}

}  // namespace

TEST(TextureView, LinearSamplingBlendsNeighboursAndClampsToTheEdge) {
    Image image(2, 2);
    image.texels = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 1}};
    const Texture t = image.view();
    // Texel centres lie at (i + 0.5) / size, so 0.25 on a width of 2 is exactly column 0 and
    // nothing is blended.
    expect_near(t.sample(linear_sampler, float2{0.25f, 0.25f}), image.texels[0]);
    expect_near(t.sample(linear_sampler, float2{0.5f, 0.5f}), {0.5f, 0.5f, 0.0f, 0.25f});
    // Finite coordinates clamp per axis: -3 gives column 0 and 9 gives row 1, which is texel 2.
    expect_near(t.sample(linear_sampler, float2{-3.0f, 9.0f}), image.texels[2]);
    expect_near(t.sample(nearest_sampler, float2{0.74f, 0.2f}), image.texels[1]);
    expect_near(t.sample(nearest_sampler, float2{1.0f, 1.0f}), image.texels[3]);
    // Infinity does not clamp to the far edge as 9.0 does: both NaN and infinity land on index 0.
    expect_near(t.sample(linear_sampler, float2{std::nanf(""), INFINITY}), image.texels[0]);
}

TEST(TextureView, OneAndThreeDimensionalSampling) {
    Image line(4, 1);
    line.texels = {{0, 0, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}, {12, 0, 0, 0}};
    // 0.5 * 4 - 0.5 = 1.5, midway between the texels holding 4 and 8.
    EXPECT_FLOAT_EQ(line.view().sample(linear_sampler, 0.5f).x, 6.0f);
    EXPECT_FLOAT_EQ(line.view().sample(nearest_sampler, 0.3f).x, 4.0f);

    Image cube(2, 2, 2);
    for (size_t i = 0; i < cube.texels.size(); ++i) cube.texels[i] = {float(i), 0, 0, 0};
    EXPECT_FLOAT_EQ(cube.view().sample(linear_sampler, float3{0.5f, 0.5f, 0.5f}).x, 3.5f);
    // x and y sit on the centres of column and row 0 and z on that of slice 1, so the result is
    // texel 4 alone.
    EXPECT_FLOAT_EQ(cube.view().sample(linear_sampler, float3{0.25f, 0.25f, 0.75f}).x, 4.0f);
}

TEST(TextureView, ReadForAGridOfAnotherSizeSamplesTexelCentres) {
    Image image(2, 1);
    image.texels = {{0, 0, 0, 0}, {1, 1, 1, 1}};
    const Texture t = image.view();
    EXPECT_FLOAT_EQ(t.read_for({2, 1, 1}, 1).x, 1.0f);
    // Position 1 of 4 has its centre at 1.5 / 4 = 0.375, which is 0.375 * 2 - 0.5 = 0.25 of the
    // way from texel 0 to texel 1.
    EXPECT_FLOAT_EQ(t.read_for({4, 1, 1}, 1).x, 0.25f);
    EXPECT_FLOAT_EQ(t.read_for({1, 1, 1}, 0).x, 0.5f);
}

namespace {
// Adds step to the texel at its position, so with a step of 1 a texel starting at zero ends up
// holding the number of times it was visited.
struct Counter {
    struct Args {
        static constexpr const char* name = "kernel_count";
        static constexpr TextureArgument destination{0, "destination"};
        static constexpr ValueArgument<float> step{1, "step"};
        static constexpr auto reflection = reflect(destination, step);
    };
    Texture destination;
    float step;
    explicit Counter(const Arguments& a)
        : destination(a.texture(Args::destination)), step(a.value(Args::step)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(destination.read(x, y, z) + step, x, y, z);
    }
};
}  // namespace

TEST(KernelEntry, RunsItsGroupAndSkipsPositionsOutsideTheOutput) {
    Image image(5, 3);
    TSLN_KL_Texture texture = image.binding();
    float step = 1.0f;
    // Slot 0 is an empty placeholder, because step is looked up at index 1.
    const TSLN_KL_Buffer buffers[] = {{nullptr, 0}, {&step, sizeof step}};
    const TSLN_KL_Arguments arguments{&texture, 1, buffers, 2};
    char message[128] = "";
    // The group covers x 4 to 7 and y 2 to 5, but the image is 5 by 3, so only (4, 2) lies inside
    // it.
    const TSLN_KL_Group group{{4, 2, 0}, {4, 4, 1}, {8, 8, 1}, 0};  // hangs over the right and bottom edges
    ASSERT_EQ(detail::run_group<Counter>(&arguments, &group, message, sizeof message), 0);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            EXPECT_EQ(image.texels[y * 5 + x].x, (x == 4 && y == 2) ? 1.0f : 0.0f);
}

TEST(KernelEntry, MissingOrShortArgumentsAreReportedNotRun) {
    Image image(2, 2);
    TSLN_KL_Texture texture = image.binding();
    uint16_t too_short = 0;
    const TSLN_KL_Buffer buffers[] = {{nullptr, 0}, {&too_short, sizeof too_short}};
    const TSLN_KL_Group group{{0, 0, 0}, {2, 2, 1}, {2, 2, 1}, 0};
    char message[128] = "";
    const TSLN_KL_Arguments short_bytes{&texture, 1, buffers, 2};
    EXPECT_EQ(detail::run_group<Counter>(&short_bytes, &group, message, sizeof message), 1);
    EXPECT_STREQ(message, "argument at index 1 holds 2 bytes, needs 4");
    const TSLN_KL_Arguments no_texture{nullptr, 0, buffers, 2};
    EXPECT_EQ(detail::run_group<Counter>(&no_texture, &group, message, sizeof message), 1);
    EXPECT_STREQ(message, "no texture bound at index 0");
    // Still zero after both failed calls, so the kernel body did not run on this texel.
    EXPECT_EQ(image.texels[0].x, 0.0f);
}
