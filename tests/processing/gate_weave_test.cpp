#include "processing/passes/gate_weave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "gpu/dispatch_log.h"
#include "gpu/passes/pass_kernel.h"
#include "mtl/command.h"
#include "mtl/device.h"
#include "processing/film.h"

using namespace tamsolen;

namespace {

const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;

struct GateWeaveTest : ::testing::Test {
    mtl::Device* device = mtl::MTLCreateSystemDefaultDevice();
    mtl::Ref<mtl::CommandQueue> queue = mtl::adopt(device->newCommandQueue());
    const void* q() const { return queue.get(); }

    std::shared_ptr<TextureHolder> frame(size_t width, size_t height,
                                         const std::vector<float>& pixels = {}) const {
        TextureDesc d;
        d.width = width;
        d.height = height;
        return d.make(q(), pixels.empty() ? nullptr : pixels.data());
    }
    static std::vector<float> contents(const std::shared_ptr<TextureHolder>& t) {
        std::vector<float> v;
        EXPECT_FALSE(t->get_contents(v));
        return v;
    }
    // The source moved by the pass with the given values.
    std::vector<float> weave(const State& state, size_t width, size_t height,
                             const std::vector<float>& pixels) {
        auto source = frame(width, height, pixels);
        auto destination = frame(width, height);
        GateWeaveKernel(q(), state, source, destination, false, kLibrary).process();
        return contents(destination);
    }
};

State weave_state(float scale, float translate_x, float translate_y, float angle) {
    State s;
    s.gate_weave.scale = scale;
    s.gate_weave.translate_x = translate_x;
    s.gate_weave.translate_y = translate_y;
    s.gate_weave.angle = angle;
    return s;
}

// Every texel tells where it lies: red its column, green its row.
std::vector<float> coordinates(size_t width, size_t height) {
    std::vector<float> v;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) v.insert(v.end(), {float(x), float(y), 0.25f, 1.0f});
    return v;
}

const float* texel(const std::vector<float>& v, size_t width, size_t x, size_t y) {
    return &v[(y * width + x) * 4];
}

TEST_F(GateWeaveTest, NoMotionGivesTheSource) {
    const auto source = coordinates(13, 7);
    const auto out = weave(weave_state(1, 0, 0, 0), 13, 7, source);
    ASSERT_EQ(out.size(), source.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], source[i], 1e-4) << i;
}

// Offsets are fractions of the frame: whole texels move the picture by exactly that many, and the
// edge texels repeat where the moved frame leaves the picture.
TEST_F(GateWeaveTest, OffsetsMoveThePictureByFractionsOfItsSize) {
    const size_t w = 16, h = 8;
    const auto out = weave(weave_state(1, 3.0f / w, -2.0f / h, 0), w, h, coordinates(w, h));
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const float* t = texel(out, w, x, y);
            EXPECT_NEAR(t[0], std::max(0.0f, float(x) - 3), 1e-3) << x << "," << y;
            EXPECT_NEAR(t[1], std::min(float(h - 1), float(y) + 2), 1e-3) << x << "," << y;
            EXPECT_NEAR(t[2], 0.25f, 1e-6);
        }
}

// A quarter turn about the centre of a square frame: each texel comes from its turned place.
TEST_F(GateWeaveTest, AngleTurnsThePictureAboutItsCentre) {
    const size_t n = 9;
    const auto out = weave(weave_state(1, 0, 0, std::numbers::pi_v<float> / 2), n, n, coordinates(n, n));
    for (size_t y = 0; y < n; ++y)
        for (size_t x = 0; x < n; ++x) {
            const float* t = texel(out, n, x, y);
            EXPECT_NEAR(t[0], float(y), 1e-3) << x << "," << y;
            EXPECT_NEAR(t[1], float(n - 1 - x), 1e-3) << x << "," << y;
        }
}

// A scale of one half magnifies twice about the centre; a linear ramp stays linear.
TEST_F(GateWeaveTest, ScaleZoomsAboutTheCentre) {
    const size_t w = 32, h = 4;
    const auto out = weave(weave_state(0.5f, 0, 0, 0), w, h, coordinates(w, h));
    for (size_t x = 0; x < w; ++x) {
        const float expected = 0.5f * (float(x) + 0.5f - w / 2.0f) + w / 2.0f - 0.5f;
        EXPECT_NEAR(texel(out, w, x, 1)[0], expected, 1e-3) << x;
    }
}

// A point at the centre moves by the offset alone, whatever the zoom and the angle.
TEST_F(GateWeaveTest, TheCentreMovesByTheOffsetOnly) {
    const size_t w = 20, h = 10;
    const auto out = weave(weave_state(0.8f, 2.0f / w, 1.0f / h, 0.3f), w, h, coordinates(w, h));
    // The source's centre lies between texels 9 and 10, 4 and 5; it lands 2 and 1 texels further on.
    const float* a = texel(out, w, 11, 5);
    const float* b = texel(out, w, 12, 6);
    EXPECT_NEAR((a[0] + b[0]) / 2, 9.5f, 1e-3);
    EXPECT_NEAR((a[1] + b[1]) / 2, 4.5f, 1e-3);
}

// The chain runs the weave with one texture as source and destination: it reads a copy.
TEST_F(GateWeaveTest, SourceAndDestinationMayBeOneTexture) {
    const size_t w = 16, h = 8;
    const State s = weave_state(0.9f, 1.5f / w, 0.5f / h, 0.1f);
    const auto expected = weave(s, w, h, coordinates(w, h));
    auto texture = frame(w, h, coordinates(w, h));
    GateWeaveKernel(q(), s, texture, texture, false, kLibrary).process();
    const auto out = contents(texture);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

// The kernel samples the source at normalised positions, and the grid is the destination's size.
TEST_F(GateWeaveTest, ADestinationOfAnotherSizeGetsTheWholeFrame) {
    const std::vector<float> grey(8 * 6 * 4, 0.5f);
    auto source = frame(8, 6, grey);
    auto destination = frame(3, 5);
    GateWeaveKernel(q(), weave_state(0.95f, 0.01f, 0.02f, 0.05f), source, destination, false, kLibrary)
        .process();
    const auto out = contents(destination);
    ASSERT_EQ(out.size(), 3u * 5u * 4u);
    for (float v : out) EXPECT_NEAR(v, 0.5f, 1e-6);
}

// Only a weave in place reads a working copy; from another texture it reads the source itself,
// with the same result.
TEST_F(GateWeaveTest, CopiesTheFrameOnlyWhenRunInPlace) {
    const size_t w = 16, h = 8;
    const State s = weave_state(0.9f, 1.5f / w, 0.5f / h, 0.1f);
    const auto expected = weave(s, w, h, coordinates(w, h));
    struct Case {
        const char* name;
        bool in_place;
        long copies;
    };
    for (const Case& c : {Case{"in place", true, 1}, Case{"into another texture", false, 0}}) {
        auto source = frame(w, h, coordinates(w, h));
        auto destination = c.in_place ? source : frame(w, h);
        test::DispatchLog log(q());
        GateWeaveKernel(q(), s, source, destination, true, kLibrary).process();
        const auto names = log.functions();
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string(PassKernel::kKernelName)), c.copies)
            << c.name;
        const auto out = contents(destination);
        for (size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], expected[i]) << c.name << " " << i;
    }
}

TEST_F(GateWeaveTest, UpdateStateChangesTheNextProcess) {
    const size_t w = 16, h = 4;
    auto source = frame(w, h, coordinates(w, h));
    auto destination = frame(w, h);
    GateWeaveKernel pass(q(), weave_state(1, 0, 0, 0), source, destination, false, kLibrary);
    pass.update_state(weave_state(1, 4.0f / w, 0, 0));
    pass.process();
    EXPECT_NEAR(texel(contents(destination), w, 10, 1)[0], 6.0f, 1e-3);
}

TEST_F(GateWeaveTest, MissingTexturesAreReported) {
    GateWeaveKernel pass(q(), State{}, nullptr, frame(4, 4), false, kLibrary);
    EXPECT_THROW(pass.process(), std::runtime_error);
    GateWeaveKernel no_destination(q(), State{}, frame(4, 4), nullptr, false, kLibrary);
    EXPECT_THROW(no_destination.process(), std::runtime_error);
}

// The post chain holds the weave only when its page exists, and runs it only while it is on.
TEST_F(GateWeaveTest, PostChainHoldsAndSwitchesTheWeave) {
    State absent;
    EXPECT_EQ(processor::Post(q(), absent, nullptr, nullptr, nullptr, {}, false, kLibrary).gate_weave_kernel,
              nullptr);

    const size_t w = 16, h = 8;
    State s = weave_state(1, 3.0f / w, 0, 0);
    s.gate_weave.present = true;
    for (const bool on : {false, true}) {
        s.gate_weave.enabled = on;
        auto source = frame(w, h, coordinates(w, h));
        auto destination = frame(w, h);
        processor::Post post(q(), s, source, source, destination, {}, false, kLibrary);
        ASSERT_NE(post.gate_weave_kernel, nullptr);
        post.update_state(s);
        post.process(true);
        EXPECT_NEAR(texel(contents(destination), w, 8, 2)[0], on ? 5.0f : 8.0f, 1e-3) << on;
    }
}

// Absurd values from a preset or a host (huge, infinite, not a number) read edge texels of the
// picture rather than outside it.
TEST_F(GateWeaveTest, NonFiniteValuesStillGiveTexelsOfThePicture) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const State cases[] = {weave_state(nan, 0, 0, 0), weave_state(1, inf, -inf, 0), weave_state(1, 0, 0, inf),
                           weave_state(1e30f, 1e30f, 0, 1e30f)};
    const size_t w = 8, h = 4;
    for (const State& s : cases) {
        for (float v : weave(s, w, h, coordinates(w, h))) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, float(w - 1));
        }
    }
}

}  // namespace
