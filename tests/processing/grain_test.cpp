// The grain passes: the grain texture's size and the softening radius for a frame, what the
// dispatches are given and the process-wide random numbers; the pictures are in
// grain_picture_test.cpp.

#include "tests/processing/grain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gpu/passes/convolution.h"
#include "metallib/half.h"
#include "processing/film.h"
#include "processing/passes/fast_blur.h"
#include "processing/passes/film_grain.h"
#include "processing/passes/scan_grain.h"
#include "tests/processing/picture.h"

using namespace tamsolen;
using namespace tamsolen::test;

namespace {

// Ours, not the gpu layer's namespace of the same name.
using tamsolen::test::texels;
using tamsolen::test::texture;

// Keeps what a dispatch would bind, by index.
class RecordingEncoder : public CommandEncoder {
  public:
    // No pipeline lies behind this encoder, so the limit is a constant.
    size_t get_block_max_size() const override { return 1024; }
    void set(const std::shared_ptr<TextureHolder>& texture, int index) override { textures[index] = texture; }
    void set(const std::shared_ptr<MemoryHolder>&, int) override {}
    // Copies the bytes at once, because a caller may pass the address of a local that is gone by
    // the time the test reads it. Binding an index again replaces what it held.
    void set(const void* data, size_t length, int index) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes[index].assign(p, p + length);
    }
    using CommandEncoder::set;

    template <class T>
    T at(int index) const {
        // A size that differs from T is reported as a failure, and the copy takes the smaller of
        // the two lengths, so a wrong type in a test can't read past the stored bytes. An index
        // that was never bound makes map::at throw.
        T v{};
        const auto& b = bytes.at(index);
        EXPECT_EQ(b.size(), sizeof v) << "index " << index;
        std::memcpy(&v, b.data(), std::min(b.size(), sizeof v));
        return v;
    }

    std::map<int, std::shared_ptr<TextureHolder>> textures;
    std::map<int, std::vector<std::uint8_t>> bytes;
};

// --- Sizes and radii -----------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    float canvas_width, canvas_height;
    size_t width, height;
    // The expected get_grain_scale_factor, the larger of canvas width over frame width and canvas
    // height over frame height. At 1080p that is 3100 / 1080 = 2.8704 against 5200 / 1920 =
    // 2.7083.
    float k;                           // NaN: not checked
    size_t grain_width, grain_height;  // 0: the device's largest 2D side
    float radius;
};

struct GrainSizeTest : PictureFixture {};

// The grain texture is the frame times the scale factor, truncated and held to the device's limit:
// 1920 x 2.8704 gives 5511 and 1080 x 2.8704 gives 3100. The radius goes with the frame instead,
// so it doubles from 0.8892 at 1080 lines to 1.7784 at 2160. For the 100000 wide canvas the factor
// is 52.08, which would ask for 100000 x 56250, so both sides end at the limit.
TEST_F(GrainSizeTest, TheGrainTextureFollowsTheCanvasAndTheRadiusTheFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SizeCase cases[] = {
        {"1080p at the default canvas", 5200, 3100, 1920, 1080, 2.8704f, 5511, 3100, 0.8892f},
        {"4K at the default canvas", 5200, 3100, 3840, 2160, 1.4352f, 5511, 3100, 1.7784f},
        {"4096 x 2160", 5200, 3100, 4096, 2160, 1.4352f, 5878, 3100, nan},
        {"720p truncates 3099.9998", 5200, 3100, 1280, 720, nan, 5511, 3099, nan},
        // A preset may hold a canvas of nothing: the default canvas stands in, so the radius stays
        // finite and the fast blur ends.
        {"a 0 x 0 canvas", 0, 0, 1920, 1080, 2.8704f, 5511, 3100, 0.8892f},
        {"a canvas that is not a number", nan, 3100, 1920, 1080, 2.8704f, 5511, 3100, 0.8892f},
        {"a negative canvas", -5200, -3100, 1920, 1080, 2.8704f, 5511, 3100, 0.8892f},
        {"a canvas wider than the device", 100000, 3100, 1920, 1080, nan, 0, 0, nan},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        State s;
        s.grain.canvas_size = {c.canvas_width, c.canvas_height};
        FilmGrainKernel pass(q(), s, texture(q(), c.width, c.height, TextureDesc::rgba16float),
                             texture(q(), c.width, c.height, TextureDesc::rgba16float), false, kLibrary);
        if (!std::isnan(c.k)) {
            EXPECT_NEAR(pass.get_grain_scale_factor(), c.k, 1e-4f);
        }
        if (!std::isnan(c.radius)) {
            EXPECT_NEAR(pass.get_resolution_radius(), c.radius, 1e-4f);
        }
        const TextureDesc d = pass.make_grain_desc();
        const TextureInfo limit = pass.get_texture_info(TextureDesc::i2d);
        // A zero in the table can't be a literal size, as the limit depends on the device the test
        // runs on.
        EXPECT_EQ(d.width, c.grain_width ? c.grain_width : limit.width);
        EXPECT_EQ(d.height, c.grain_height ? c.grain_height : limit.height);
        EXPECT_EQ(d.pixel_format, TextureDesc::rgba16float);
        EXPECT_EQ(d.mem_flags, MemoryDesc::device_only);
        EXPECT_EQ(d.type, TextureDesc::i2d);
    }
}

// With neither source nor destination there is no frame to scale, so the description keeps a zero
// size and its own default format and flags. make_grain_texture must then return null rather than
// ask the device for an empty texture.
TEST_F(GrainSizeTest, WithoutTexturesThereIsNoGrainTexture) {
    FilmGrainKernel pass(q(), State{}, nullptr, nullptr, false, kLibrary);
    const TextureDesc d = pass.make_grain_desc();
    EXPECT_EQ(d.width, 0u);
    EXPECT_EQ(d.height, 0u);
    EXPECT_EQ(d.pixel_format, TextureDesc::rgba32float);
    EXPECT_EQ(d.mem_flags, MemoryDesc::read_write);
    EXPECT_FALSE(pass.make_grain_texture());
    EXPECT_EQ(pass.get_resolution_radius(), 0.0f);
}

// Each case drives the radius below zero or to something that is not a finite number. The pass has
// to answer with exactly 0, so that no such value reaches the blur that takes the radius.
TEST_F(GrainSizeTest, RadiiThatAreNotPositiveNumbersAreZero) {
    const struct {
        const char* name;
        std::function<void(State&)> set;
    } cases[] = {
        // Past the slider's end the film resolution normalises below zero.
        {"a negative film resolution", [](State& s) { s.grain.resolution_factor.value = 200; }},
        {"a size segment without a range",
         [](State& s) {
             // With three equal numbers the segment has no length, so normalising a value over it
             // would divide by zero.
             s.grain.scale = {1, 1, 1};
         }},
        {"a film resolution without a range", [](State& s) { s.grain.resolution_factor.min = 0; }},
        {"an amount that is not a number",
         [](State& s) { s.grain.amount.value = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State s;
        c.set(s);
        FilmGrainKernel pass(q(), s, frame(grey_card(0.2f)), frame(grey_card(0.2f)), false, kLibrary);
        EXPECT_EQ(pass.get_resolution_radius(), 0.0f);
    }
}

// --- Arguments -----------------------------------------------------------------------------------

struct GrainArgumentTest : PictureFixture {};

TEST_F(GrainArgumentTest, TheGeneratorGetsTheOptionsOfTheDefaults) {
    FilmGrainKernel pass(q(), State{}, nullptr, nullptr, false, kLibrary);
    // The generator is built from the options that the film grain pass derived from the state, so
    // the checks below cover both the derivation and the binding order.
    FilmGrainGenerator generator(q(), pass.get_options(), nullptr, nullptr, false, kLibrary);
    RecordingEncoder e;
    generator.setup(e);
    EXPECT_EQ(e.at<std::int32_t>(2), 1);
    EXPECT_FLOAT_EQ(e.at<float>(3), 1.6f);
    EXPECT_FLOAT_EQ(e.at<float>(4), 1.0f);
    EXPECT_EQ(e.at<std::int32_t>(5), 1);
    EXPECT_FLOAT_EQ(e.at<float>(6), 0.5f);
    EXPECT_FLOAT_EQ(e.at<float>(7), 1.0f);
    // The process-wide generator is not seeded in this test, so the number itself is unknown here
    // and just its range can be checked.
    const float seed = e.at<float>(8);
    EXPECT_GE(seed, 0.0f);
    EXPECT_LE(seed, 1.0f);
}

TEST_F(GrainArgumentTest, TheResamplerReadsAndWritesTheDestinationWithTheZoneResponses) {
    // The resampler also gets a source of another grey, yet both the picture it reads and the one
    // it writes must be the destination: the grain goes on top of what earlier work left there.
    auto destination = frame(grey_card(0.2f));
    auto grain = texture(q(), 8, 8, TextureDesc::rgba16float);
    impl::FilmGrainKernelImpl resampler(q(), State{}, false, frame(grey_card(0.5f)), destination, grain,
                                        false, kLibrary);
    RecordingEncoder e;
    resampler.setup(e);
    EXPECT_EQ(e.textures.at(0), destination);
    EXPECT_EQ(e.textures.at(1), destination);
    EXPECT_EQ(e.textures.at(2), grain);
    // Bound at indices 3 to 7: first the size, then the four responses. The scan grain test
    // expects the same responses, except that its first is half as large, 0.1704 against 0.3408.
    const float expected[] = {1.0f, 0.3408f, 0.57f, 0.7775f, 0.57f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(e.at<float>(3 + i), expected[i], 1e-5f) << "index " << 3 + i;
}

struct ScanCase {
    size_t width, height;
    float scale;
};

TEST_F(GrainArgumentTest, TheScanGrainSizeRefersToA1080Frame) {
    // The size is 2 at 1920 x 1080 and grows with the frame's width: 2 x 4096 / 1920 = 4.2667. The
    // height alone would give 4 for the last case, which is why a frame that is not 16:9 is in the
    // table.
    const ScanCase cases[] = {{1920, 1080, 2.0f}, {3840, 2160, 4.0f}, {4096, 2160, 4.2667f}};
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto destination = texture(q(), c.width, c.height, TextureDesc::rgba16float);
        ScanGrainKernel pass(q(), State{}, destination, destination, false, kLibrary);
        RecordingEncoder e;
        pass.bind_grain(e);
        EXPECT_EQ(e.textures.at(0), destination);
        EXPECT_EQ(e.textures.at(1), destination);
        EXPECT_NEAR(e.at<float>(2), c.scale, 1e-4f);
        EXPECT_NEAR(e.at<float>(3), 0.1704f, 1e-5f);
        EXPECT_NEAR(e.at<float>(4), 0.57f, 1e-5f);
        EXPECT_NEAR(e.at<float>(5), 0.7775f, 1e-5f);
        EXPECT_NEAR(e.at<float>(6), 0.57f, 1e-5f);
        EXPECT_FLOAT_EQ(e.at<float>(7), 1.6f);
        EXPECT_EQ(e.at<std::int32_t>(8), 1);
        EXPECT_FLOAT_EQ(e.at<float>(9), 0.5f);
        EXPECT_FLOAT_EQ(e.at<float>(10), 1.0f);
    }
}

TEST_F(GrainArgumentTest, TheGeneratorsSizeIsHeldWhileTheResamplersIsNot) {
    const struct {
        float size;
        // Both sizes start from 1 + (size - 1) / 11, so 6.5 gives 1.5, 12 gives 2 and -10 gives 0.
        // The generator's is then held between 0.5 and 1.4, while the resampler binds the number
        // as it is.
        float generator, resampler;
        bool colored;
        float color;
    } cases[] = {
        {12, 1.4f, 2.0f, true, 0.5f},
        {6.5f, 1.4f, 1.5f, true, 0.5f},
        {1, 1.0f, 1.0f, false, 1.0f},
        // A preset below the slider's range.
        {-10, 0.5f, 0.0f, true, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        State s;
        s.grain.scale.value = c.size;
        s.grain.is_colored = c.colored;
        FilmGrainKernel pass(q(), s, nullptr, nullptr, false, kLibrary);
        EXPECT_NEAR(pass.get_options().scale, c.generator, 1e-5f);
        EXPECT_FLOAT_EQ(pass.get_options().color, c.color);
        impl::FilmGrainKernelImpl resampler(q(), s, false, nullptr, nullptr, nullptr, false, kLibrary);
        RecordingEncoder e;
        resampler.setup(e);
        EXPECT_NEAR(e.at<float>(3), c.resampler, 1e-5f);
    }
}

TEST_F(GrainArgumentTest, TheOptionsFollowEveryStateUpdateButTheCanvasDoesNot) {
    FilmGrainKernel pass(q(), State{}, nullptr, nullptr, false, kLibrary);
    State s;
    s.grain.cluster_size = 2.5f;
    s.grain.rotation = 0.25f;
    // The canvas is taken at construction. An update that carries another one must leave the pass
    // with the canvas it was built with, here the default 5200 x 3100.
    s.grain.canvas_size = {100, 100};
    pass.update_state(s);
    EXPECT_FLOAT_EQ(pass.get_options().cluster_size, 2.5f);
    EXPECT_FLOAT_EQ(pass.get_options().rotation, 0.25f);
    EXPECT_EQ(pass.get_canvas_size(), (State::Grain::CanvasSize{5200, 3100}));
}

// --- Random numbers ------------------------------------------------------------------------------

// The draws of a fresh generator of `seed`, as the grain's random numbers are defined.
std::vector<float> reference_draws(std::uint32_t seed, size_t count) {
    std::mt19937 twister(seed);
    // The distribution is over double, so one draw uses two 32-bit outputs of the twister, and the
    // result is narrowed to float afterwards. A float distribution would use one output a draw and
    // give another sequence.
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<float> v;
    for (size_t i = 0; i < count; ++i) v.push_back(static_cast<float>(uniform(twister)));
    return v;
}

TEST(GrainRandomTest, TheSeedSeamGivesTheTwistersSequence) {
    // Both process-wide generators are seeded and read in turn, so each must follow the sequence
    // by itself. The literal pins the first draw without help from reference_draws; the second
    // draw is compared with it.
    for (GrainRandom* random : {&FilmGrainGenerator::random(), &ScanGrainKernel::random()}) {
        random->seed(5489);
        EXPECT_NEAR(random->draw(), 0.135477006f, 1e-9f);
        EXPECT_EQ(random->draw(), reference_draws(5489, 2)[1]);
    }
}

TEST(GrainRandomTest, TheSystemSeedsTwoGeneratorsApart) {
    GrainRandom a, b;
    // Neither generator is seeded by the test. A fixed default seed would make the first draws of
    // a and b equal and fail the last check.
    const float first = a.draw();
    EXPECT_NE(first, a.draw());
    EXPECT_NE(first, b.draw());
}

TEST(GrainRandomTest, DrawsFromManyThreadsEachTakeTheirOwnPair) {
    constexpr size_t kThreads = 8, kDraws = 2000;
    GrainRandom random;
    random.seed(1234);
    // The outer vector has its final size before a thread starts, so each thread appends to its
    // own element and nothing moves under the others.
    std::vector<std::vector<float>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < kDraws; ++i) drawn[t].push_back(random.draw());
        });
    for (auto& t : threads) t.join();
    std::vector<float> all;
    for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
    std::vector<float> expected = reference_draws(1234, kThreads * kDraws);
    // Which thread gets which draw is up to the scheduler, so the 16000 values are compared as
    // sorted lists. A lost or repeated draw still shows as a difference.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    // Interleaved outputs would give values outside the sequence.
    EXPECT_EQ(all, expected);
}

struct GrainDispatchTest : PictureFixture {};

TEST_F(GrainDispatchTest, EveryProcessCallDrawsANewNumber) {
    const std::vector<float> reference = reference_draws(5489, 3);
    // If neighbouring draws were equal, the check at the end could not tell how many had been
    // taken.
    ASSERT_NE(reference[0], reference[1]);
    for (bool scan : {false, true}) {
        SCOPED_TRACE(scan ? "scan grain" : "film grain");
        State s;
        s.grain.canvas_size = {96, 64};
        auto picture = frame(grey_card(0.2f));
        std::shared_ptr<Kernel> pass;
        GrainRandom* random = nullptr;
        if (scan) {
            pass = std::make_shared<ScanGrainKernel>(q(), s, picture, picture, false, kLibrary);
            random = &ScanGrainKernel::random();
        } else {
            pass = std::make_shared<FilmGrainKernel>(q(), s, picture, picture, false, kLibrary);
            random = &FilmGrainGenerator::random();
        }
        // Seeding comes after the pass is built, so the count starts here and covers the two
        // process calls alone.
        random->seed(5489);
        pass->process();
        pass->process();
        contents(picture);
        // Each call took one draw: the next one is the sequence's third.
        EXPECT_EQ(random->draw(), reference[2]);
    }
}

}  // namespace
