// The separable convolution passes: constants stay constant, an impulse becomes the kernel, the
// unconvolved channels keep the source, and absurd radii neither hang nor read out of bounds.
#include "gpu/passes/convolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "frame_fixture.h"
#include "gpu/passes/gaussian.h"

using namespace tamsolen;
using test::floats_of;
using test::frame_desc;
using test::kInstalledLibrary;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

ChannelsDesc::Transform log_transform() {
    return test::log_transform({6.35f, 4.35f, 4.0f, 0.0f}, {1, 1, 0, 0});
}

using ConvolutionTest = test::FrameFixture;

// A separable convolution on the CPU, samples beyond the border clamped: the plain form to check
// the passes against.
std::vector<float> reference(const std::vector<float>& rgba, size_t w, size_t h, size_t k,
                             const std::vector<float>& taps) {
    // The centre is the tap at half the count, rounded down. With four taps it is tap 2, so two
    // taps read before the pixel and one after. Tap i reads position x + i - c, without mirroring
    // the weights.
    const long c = long(taps.size() / 2);
    // Works in signed numbers because x + i - c goes below zero near the left edge, where `size_t`
    // would wrap to a huge index. Needs n of at least 1.
    auto at = [](long i, size_t n) { return size_t(std::clamp(i, 0L, long(n) - 1)); };
    std::vector<float> rows(w * h), out(w * h);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            // Sums in double so that the rounding of the reference stays well below the tolerances
            // used against it.
            double sum = 0;
            for (size_t i = 0; i < taps.size(); ++i)
                sum += taps[i] * rgba[(y * w + at(long(x) + long(i) - c, w)) * 4 + k];
            rows[y * w + x] = float(sum);
        }
    // The column pass reads the finished `rows`, not the source. Both buffers hold channel `k`
    // alone, one float per pixel.
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            double sum = 0;
            for (size_t i = 0; i < taps.size(); ++i)
                sum += taps[i] * rows[at(long(y) + long(i) - c, h) * w + x];
            out[y * w + x] = float(sum);
        }
    return out;
}

// Takes interleaved four-channel pixels. The tolerance is absolute up to a magnitude of 1 and
// relative above it: 2e-5 allows 6e-5 around a colour of 3. Zero demands exact equality. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void expect_constant(const std::vector<float>& out, const float (&colour)[4], float tolerance) {
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], colour[i % 4], tolerance * std::max(1.0f, std::fabs(colour[i % 4])))
            << "at " << i;
}

TEST_F(ConvolutionTest, ConstantChannelsStayConstantThroughEveryBlur) {
    const float colour[4] = {0.18f, 3.0f, 0.02f, 0.5f};
    // Mixes radii wider than the 75 by 41 frame (80, 120), a fraction, neighbours such as 17 and
    // 18, and channels with no radius at all. With clamped edges, weights that sum to one must
    // give back the colour in each case.
    const std::array<float, 4> radii[] = {{4, 20, 80, 0.5f}, {17, 18, 1, 120}, {0, 2, 0, 0}};
    for (const auto& transform : {ChannelsDesc::Transform{}, log_transform()}) {
        for (const auto& radius : radii) {
            auto source = constant(75, 41, colour[0], colour[1], colour[2], colour[3]);
            auto destination = frame_desc(75, 41).make(q());
            GaussianBlur(q(), source, destination, radius, transform, TSLN_EdgeClamp, 0.001f, false,
                         kInstalledLibrary)
                .process();
            expect_constant(floats_of(destination), colour, 2e-5f);
        }
        auto source = constant(75, 41, colour[0], colour[1], colour[2], colour[3]);
        auto destination = frame_desc(75, 41).make(q());
        OpticalResolution(q(), source, destination, std::array<float, 4>{3, 1, 10, 0}, transform,
                          TSLN_EdgeClamp, false, kInstalledLibrary)
            .process();
        expect_constant(floats_of(destination), colour, 2e-5f);
    }
}

TEST_F(ConvolutionTest, ImpulseSpreadsIntoTheKernel) {
    constexpr size_t w = 40, h = 30, x0 = 20, y0 = 14;
    std::vector<float> taps;
    // Eleven taps with the centre at `taps[5]`. The blur has to derive the same kernel from a
    // radius of 4.
    math::make_gaussian_kernel(taps, 11, 2.0f);  // radius 4
    for (size_t k = 0; k < 4; ++k) {
        auto destination = frame_desc(w, h).make(q());
        std::array<float, 4> radius{};
        // Only channel `k` gets a radius. The impulse also lies in that channel, so anything found
        // in the other three has leaked across.
        radius[k] = 4.0f;
        GaussianBlur blur(q(), impulse(w, h, x0, y0, k), destination, radius, {}, TSLN_EdgeClamp, 0.001f,
                          false, kInstalledLibrary);
        blur.process();
        const auto out = floats_of(destination);
        for (size_t y = 0; y < h; ++y)
            for (size_t x = 0; x < w; ++x) {
                // Adding 5 places the centre tap on the impulse: x = 20 gives dx = 5, x = 15 gives
                // 0 and x = 26 gives 11, which is outside. The casts come first because an
                // unsigned x - x0 would wrap left of the impulse.
                const long dx = long(x) - long(x0) + 5, dy = long(y) - long(y0) + 5;
                // A separable kernel weighs a pixel by the product of its row tap and its column
                // tap. The impulse lies more than five pixels from each border, so clamping plays
                // no part here.
                const float expected = dx >= 0 && dx < 11 && dy >= 0 && dy < 11 ? taps[dx] * taps[dy] : 0.0f;
                for (size_t c = 0; c < 4; ++c)
                    ASSERT_NEAR(out[(y * w + x) * 4 + c], c == k ? expected : 0.0f, 1e-7f)
                        << "channel " << k << " at " << x << "," << y << " component " << c;
            }
    }
}

TEST_F(ConvolutionTest, AgreesWithThePlainConvolution) {
    // Wider than a thread group of the convolutions, and not a multiple of one.
    constexpr size_t w = 301, h = 37;
    std::vector<float> pixels(w * h * 4);
    // Repeatable values from 0 to 0.999 that jump between neighbours, so a tap read from the wrong
    // pixel shows; i = 1 gives 0.919.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = float((i * 7919) % 1000) / 1000.0f;
    auto source = texture(w, h, pixels);

    // An even count, no symmetry and a negative tap: a mirrored kernel or a centre off by one
    // would pass unseen with a Gaussian, but not with these.
    const std::vector<float> asymmetric{0.1f, 0.2f, 0.7f, -0.05f};
    UnaryKernel::Options options;
    // One callback serves both directions. It clears the vector, then fills channel 1 with the
    // uneven taps and passes the rest to the Gaussian weights. It holds `asymmetric` by reference,
    // so that vector must outlive the pass.
    options.horizontal = options.vertical = [&](int channel, std::vector<float>& weights,
                                                const std::optional<std::any>& user_data) {
        weights.clear();
        if (channel == 1) weights = asymmetric;
        if (channel != 1) GaussianBlur::weights(channel, weights, user_data);
        return 1.0f;
    };
    // The Gaussian weights read this value back as `GaussianBlurOptions`, so it must hold exactly
    // that type. The radius of 0 for channel 1 has no effect, since the callback does not ask the
    // Gaussian for that channel.
    options.user_data = std::any(GaussianBlurOptions{{4, 0, 17, 2}, 0.001f});
    auto destination = frame_desc(w, h).make(q());
    UnaryKernel(q(), source, destination, options, {}, false, kInstalledLibrary).process();
    const auto out = floats_of(destination);

    const std::vector<float> radius{4, 0, 17, 2};
    for (size_t k = 0; k < 4; ++k) {
        std::vector<float> taps;
        if (k == 1)
            taps = asymmetric;
        else
            GaussianBlur::weights(int(k), taps, std::any(GaussianBlurOptions{{4, 0, 17, 2}, 0.001f}));
        const auto expected = reference(pixels, w, h, k, taps);
        for (size_t i = 0; i < w * h; ++i)
            ASSERT_NEAR(out[i * 4 + k], expected[i], 1e-5f)
                << "channel " << k << " at " << i % w << "," << i / w;
    }
}

TEST_F(ConvolutionTest, TapsBeyondTheBorderReadTheEdgePixel) {
    auto destination = frame_desc(16, 16).make(q());
    GaussianBlur(q(), impulse(16, 16, 0, 0, 1), destination, std::array<float, 4>{0, 4, 0, 0}, {},
                 TSLN_EdgeClamp, 0.001f, false, kInstalledLibrary)
        .process();
    std::vector<float> taps;
    math::make_gaussian_kernel(taps, 11, 2.0f);
    // At the corner the centre tap and the five before it all read the impulse.
    float folded = 0.0f;
    for (size_t i = 0; i <= 5; ++i) folded += taps[i];
    const auto out = floats_of(destination);
    EXPECT_NEAR(out[1], folded * folded, 1e-6f);
    // Five pixels along the row only the first tap still reaches the impulse, while the column
    // pass folds six taps as in the corner.
    EXPECT_NEAR(out[5 * 4 + 1], taps[0] * folded, 1e-7f);
    // At x = 6 the taps read pixels 1 to 11, none of them the impulse, so the result is exactly
    // zero.
    EXPECT_EQ(out[6 * 4 + 1], 0.0f);
}

TEST_F(ConvolutionTest, SingleRadiusLeavesAlphaAsTheSourceHasIt) {
    std::vector<float> pixels = test::constant_frame(24, 12, 0.5f, 0.5f, 0.5f, 0.0f);
    // Alpha runs through 0 to 12 while the colours are flat, so blurring alpha would visibly
    // change it.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = float(i % 13);
    auto source = texture(24, 12, pixels);
    // A destination that held something else before.
    auto destination = constant(24, 12, 9, 9, 9, 9);
    GaussianBlur blur(q(), source, destination, 3.0f, {}, TSLN_EdgeClamp, 0.001f, false, kInstalledLibrary);
    // The single radius goes to the three colour channels, and alpha gets 0.
    EXPECT_EQ(blur.get_radius(), (std::array<float, 4>{3, 3, 3, 0}));
    blur.process();
    const auto out = floats_of(destination);
    // Alpha must come from the source even though nothing convolves it; otherwise the 9 already in
    // the destination would remain.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], i % 4 == 3 ? pixels[i] : 0.5f, 1e-6f) << i;
}

TEST_F(ConvolutionTest, BlursInPlace) {
    auto frame = impulse(32, 32, 16, 16, 0);
    // Source and destination are one texture, so the pass may not overwrite pixels that later taps
    // still have to read.
    GaussianBlur(q(), frame, frame, std::array<float, 4>{4, 0, 0, 0}, {}, TSLN_EdgeClamp, 0.001f, false,
                 kInstalledLibrary)
        .process();
    std::vector<float> taps;
    math::make_gaussian_kernel(taps, 11, 2.0f);
    const auto out = floats_of(frame);
    EXPECT_NEAR(out[(16 * 32 + 16) * 4], taps[5] * taps[5], 1e-7f);
    // Two pixels to the right of the impulse the row tap is two off centre, while the column tap
    // is still the centre one.
    EXPECT_NEAR(out[(16 * 32 + 18) * 4], taps[7] * taps[5], 1e-7f);
}

TEST_F(ConvolutionTest, AmplifyScalesEveryWeight) {
    auto source = constant(20, 10, 0.25f, 0.25f, 0.25f, 1.0f);
    auto destination = frame_desc(20, 10).make(q());
    GaussianBlur blur(q(), source, destination, 2.0f, {}, TSLN_EdgeClamp, 0.001f, false, kInstalledLibrary);
    // The factor applies once in the row pass and once in the column pass: 0.25 * 2 * 2 = 1. Alpha
    // has no radius, so it keeps its 1 without any gain.
    blur.set_amplify(2.0f);
    // Setting the edge mode afterwards must not reset the gain.
    blur.set_edge_mode(TSLN_EdgeClamp);
    blur.process();
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // gain 4 for a channel convolved both ways
    expect_constant(floats_of(destination), colour, 1e-6f);
}

TEST_F(ConvolutionTest, AccuracyWithoutUserDataMeansNoRadius) {
    GaussianBlur blur(q(), 5.0f, {}, TSLN_EdgeClamp, 0.001f, false, kInstalledLibrary);
    // Drops the stored options altogether, after which the radius reads as zero in each channel.
    blur.set_user_data(std::nullopt);
    EXPECT_EQ(blur.get_radius(), (std::array<float, 4>{}));
    // With no options stored, a new accuracy must not bring back the radius of 5 from the
    // constructor.
    blur.set_accuracy(1e-8f);
    EXPECT_EQ(blur.get_radius(), (std::array<float, 4>{}));
    auto source = impulse(12, 12, 6, 6, 0);
    auto destination = frame_desc(12, 12).make(q());
    blur.process(source, destination);
    // Without a radius the pass is a plain copy, hence exact equality.
    EXPECT_EQ(floats_of(destination), floats_of(source));
}

TEST_F(ConvolutionTest, OptionsChangedInPlaceTakeEffectAtTheNextProcess) {
    // A radius that changes the working scale: 4 is full size, 40 a quarter.
    auto source = impulse(64, 64, 32, 32, 0);
    auto changed = frame_desc(64, 64).make(q()), fresh = frame_desc(64, 64).make(q());
    GaussianBlur blur(q(), source, changed, 4.0f, {}, TSLN_EdgeClamp, 0.001f, false, kInstalledLibrary);
    // Writes through the returned reference without calling a setter, so nothing tells the pass of
    // the change. `process` has to derive weights and working scale from the options as they are
    // now, not from those of the constructor.
    blur.get_options().user_data = GaussianBlurOptions{{40, 40, 40, 0}, 0.001f};
    blur.process();
    GaussianBlur(q(), source, fresh, 40.0f, {}, TSLN_EdgeClamp, 0.001f, false, kInstalledLibrary).process();
    // Compares with a blur built at 40 from the start. Both should do the same work, so no
    // tolerance is given.
    EXPECT_EQ(floats_of(changed), floats_of(fresh));
}

TEST_F(ConvolutionTest, ForeignUserDataThrowsBadAnyCast) {
    GaussianBlur blur(q(), 5.0f, {}, TSLN_EdgeClamp, 0.001f, false, kInstalledLibrary);
    // The `any` holds an int, so the cast to the blur's options fails.
    EXPECT_THROW(blur.set_user_data(std::any(42)), std::bad_any_cast);
    // This throws as well, although 2 is a good radius: the int stays stored after the failed call
    // above and is what gets cast here.
    EXPECT_THROW(blur.set_radius(2.0f), std::bad_any_cast);
}

TEST_F(ConvolutionTest, WithoutASourceTheDestinationIsUntouched) {
    auto destination = constant(8, 8, 1, 2, 3, 4);
    GaussianBlur blur(q(), 5.0f, {}, TSLN_EdgeClamp, 0.001f, false, kInstalledLibrary);
    blur.set_destination(destination);
    // With only a destination bound, this returns quietly and writes nothing.
    blur.process();
    const float colour[4] = {1, 2, 3, 4};
    expect_constant(floats_of(destination), colour, 0.0f);
}

TEST_F(ConvolutionTest, RowWeightsAloneStillReachTheDestination) {
    UnaryKernel::Options options;
    // Only the row weights are given; the column callback stays unset. The result of the row pass
    // must still arrive in the destination, and channels other than 0 get an empty weight list.
    options.horizontal = [](int channel, std::vector<float>& w, const std::optional<std::any>&) {
        w.clear();
        if (channel == 0) w = {0.25f, 0.5f, 0.25f};
        return 1.0f;
    };
    options.user_data = std::any(0);
    auto destination = frame_desc(9, 3).make(q());
    UnaryKernel pass(q(), impulse(9, 3, 4, 1, 0), destination, options, {}, false, kInstalledLibrary);
    pass.process();
    const auto out = floats_of(destination);
    const float row[9] = {0, 0, 0, 0.25f, 0.5f, 0.25f, 0, 0, 0};
    // The impulse sits at (4, 1), so only row 1 may hold the three taps. The weights are powers of
    // two, which is why exact comparison works.
    for (size_t y = 0; y < 3; ++y)
        for (size_t x = 0; x < 9; ++x)
            EXPECT_EQ(out[(y * 9 + x) * 4], y == 1 ? row[x] : 0.0f) << x << "," << y;
}

TEST_F(ConvolutionTest, AbsurdRadiiFinishWithoutHarm) {
    const float colour[4] = {0.5f, 0.25f, 0.125f, 1.0f};
    // Infinities, NaN, a negative and huge finite values, with NaN as the accuracy too. A flat
    // frame does not pin down which radius each one ends up as, only that the weights stay finite
    // and keep the colour.
    const std::array<float, 4> radii[] = {{kInf, kNaN, -3.0f, 1e30f},
                                          {-kInf, std::numeric_limits<float>::max(), 0, kNaN}};
    for (const auto& radius : radii) {
        auto source = constant(33, 17, colour[0], colour[1], colour[2], colour[3]);
        auto destination = frame_desc(33, 17).make(q());
        GaussianBlur(q(), source, destination, radius, {}, TSLN_EdgeClamp, kNaN, false, kInstalledLibrary)
            .process();
        expect_constant(floats_of(destination), colour, 1e-6f);
        OpticalResolution(q(), source, destination, radius, {}, TSLN_EdgeClamp, false, kInstalledLibrary)
            .process();
        expect_constant(floats_of(destination), colour, 1e-5f);
    }
}

// The compute functions check their bindings before they touch memory: a weight count or a size
// beyond what the buffers hold fails the dispatch and writes nothing.
TEST_F(ConvolutionTest, ConvolutionsRefuseCountsAndSizesBeyondTheirBuffers) {
    // Twelve floats are one 4 by 3 channel. The destination starts at -1, which averaging ones
    // cannot produce, so any write shows.
    const std::vector<float> in(12, 1.0f), out(12, -1.0f), taps{0.25f, 0.5f, 0.25f};
    struct Case {
        int width, height, count;
        bool refused;
    };
    // A negative size is an empty channel: nothing to do.
    const Case cases[] = {{4, 3, 100, true}, {100, 100, 3, true}, {4, 4, 3, true}, {-4, 3, 3, false}};
    // Each refused case breaks one limit: 100 weights where 3 are bound, or a size of 100 by 100
    // or 4 by 4 (16 values) where the buffers hold 12.
    for (const char* name : {UnaryKernel::kHorizontalKernelName, UnaryKernel::kVerticalKernelName}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << name << " " << c.width << "x" << c.height << " count " << c.count);
            auto source = MemoryHolder::Make(q(), in.data(), in.size() * 4, MemoryDesc::read_write);
            auto destination = MemoryHolder::Make(q(), out.data(), out.size() * 4, MemoryDesc::read_write);
            auto weights = MemoryHolder::Make(q(), taps.data(), taps.size() * 4, MemoryDesc::read_write);
            Function f(q(), name, true, kInstalledLibrary);
            const std::string error = test::runtime_error_of([&] {
                f.execute([&](CommandEncoder& e) {
                    e.set(source, 0);
                    e.set(destination, 1);
                    e.set(c.width, 2);
                    e.set(c.height, 3);
                    e.set(weights, 4);
                    e.set(c.count, 5);
                    e.set(0, 6);
                    e.set(0, 7);
                    // The dispatch stays 4 by 3 in each case; only the bound sizes and the count
                    // vary.
                    return CommandEncoder::Size{4, 3, 1};
                });
            });
            // A refusal must begin with this text, so the position is compared with 0. The buffer
            // index that follows is left open.
            if (c.refused)
                EXPECT_EQ(error.find(std::string("Tamsolen error: Kernel ") + name + " failed: " + name +
                                     ": buffer at index "),
                          0u)
                    << error;
            else
                EXPECT_EQ(error, "no exception of the expected type");
            std::vector<float> result(12);
            ASSERT_FALSE(destination->get_contents(result.data(), result.size() * 4));
            // Holds for the refused cases and for the negative width alike: the destination keeps
            // its -1 throughout.
            EXPECT_EQ(result, out);
        }
    }
}

TEST_F(ConvolutionTest, OpticalResolutionSpreadsAnImpulseIntoTheResampler) {
    std::vector<float> taps;
    math::magic_resampler(2.0f, taps);
    // Three spare pixels on either side keep the whole kernel inside the frame, away from the
    // clamped border.
    const size_t n = taps.size(), w = n + 6;
    auto destination = frame_desc(w, w).make(q());
    OpticalResolution(q(), impulse(w, w, w / 2, w / 2, 2), destination, std::array<float, 4>{0, 0, 2, 0}, {},
                      TSLN_EdgeClamp, false, kInstalledLibrary)
        .process();
    const auto out = floats_of(destination);
    // Column where the kernel begins, always 3: with 11 taps w is 17, and 8 - 5 = 3.
    const size_t c = w / 2 - n / 2;
    // Walks the row through the impulse, where the column pass contributes only its centre tap,
    // `taps[n / 2]`.
    for (size_t i = 0; i < n; ++i)
        EXPECT_NEAR(out[((w / 2) * w + c + i) * 4 + 2], taps[i] * taps[n / 2], 1e-7f) << i;
}

}  // namespace
