// The grain passes on pictures: the grain laid over them, the generator on its own, and the grain rows
// of the film chain.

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
#include "tests/processing/grain.h"
#include "tests/processing/picture.h"

using namespace tamsolen;
using namespace tamsolen::test;

namespace {

// Ours, not the gpu layer's namespace of the same name.
using tamsolen::test::texels;
using tamsolen::test::texture;

// --- Pictures ------------------------------------------------------------------------------------

constexpr size_t kSide = 96;

// Builds a flat picture with red, green and blue all at `level` and alpha at 1. Since softening
// leaves a flat card as it is, what a grain pass changes in it can be read as grain.
std::vector<float> card(float level, size_t width = kSide, size_t height = kSide) {
    std::vector<float> v;
    v.reserve(width * height * 4);
    for (size_t i = 0; i < width * height; ++i) v.insert(v.end(), {level, level, level, 1.0f});
    return v;
}

struct Stats {
    double mean[3] = {0, 0, 0};
    double deviation[3] = {0, 0, 0};
    double worst_channel_gap = 0;  // the largest difference between two channels of one texel
};

// Sums values and squares in doubles in one pass over the texels, then turns them into mean and
// deviation. Alpha takes no part. The vector must hold at least one texel, since the sums are
// divided by the texel count. For two texels of 0.1 and 0.3 the mean is 0.2, the mean square 0.05,
// and the deviation sqrt(0.05 - 0.04) = 0.1.
Stats stats(const std::vector<float>& v) {
    Stats s;
    const size_t n = v.size() / 4;
    double sum2[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        for (int c = 0; c < 3; ++c) {
            s.mean[c] += v[i * 4 + c];
            sum2[c] += double(v[i * 4 + c]) * v[i * 4 + c];
        }
        const float r = v[i * 4], g = v[i * 4 + 1], b = v[i * 4 + 2];
        // Taken within a texel, so it tells coloured grain from grey grain even when the three
        // channels have equal deviations: a texel of 0.30, 0.32, 0.29 gives 0.03.
        s.worst_channel_gap =
            std::max<double>(s.worst_channel_gap, std::max({r, g, b}) - std::min({r, g, b}));
    }
    for (int c = 0; c < 3; ++c) {
        s.mean[c] /= double(n);
        // On a flat card the two terms are nearly equal and rounding can leave their difference
        // slightly below zero. Without the clamp the root would be NaN and the comparisons with it
        // would fail.
        s.deviation[c] = std::sqrt(std::max(0.0, sum2[c] / double(n) - s.mean[c] * s.mean[c]));
    }
    return s;
}

enum class Generator { analogue, digital };

const char* name_of(Generator g) {
    return g == Generator::analogue ? "analogue" : "digital";
}

struct GrainPictureTest : PictureFixture {
    // A film canvas five times the frame: each frame texel covers 5 × 5 grain texels, as a 1080p
    // frame covers about 3 × 3 of the default canvas.
    static State grain_state(Generator g) {
        State s;
        s.grain.canvas_size = {float(kSide * 5), float(kSide * 5)};
        // Type 0 goes with the film grain pass and 1 with the scan grain pass, the same pairing
        // that the film chain's own switch is tested for below.
        s.grain.type = g == Generator::analogue ? 0 : 1;
        return s;
    }
    // Both passes come back as their common base, so a test body can run unchanged for either
    // generator. The source and the destination may be the same texture, which is how `grained`
    // calls it.
    std::shared_ptr<GrainPass> make(Generator g, const State& s, const std::shared_ptr<TextureHolder>& source,
                                    const std::shared_ptr<TextureHolder>& destination) const {
        if (g == Generator::analogue)
            return std::make_shared<FilmGrainKernel>(q(), s, source, destination, false, kLibrary);
        return std::make_shared<ScanGrainKernel>(q(), s, source, destination, false, kLibrary);
    }
    // The picture through the pass, in place as in the chain.
    std::vector<float> grained(Generator g, const State& s, const std::vector<float>& picture,
                               TextureDesc::PixelFormat format = TextureDesc::rgba32float) const {
        // The texture is always kSide by kSide, so `picture` must hold kSide * kSide * 4 floats.
        // With the half format the values are rounded on the way in and widened again by `texels`,
        // so callers get floats either way.
        auto t = texture(q(), kSide, kSide, format, picture.data());
        make(g, s, t, t)->process();
        return texels(t);
    }
    // The picture softened as the pass softens it, without grain.
    std::vector<float> softened(const State& s, const std::vector<float>& picture) const {
        auto source = texture(q(), kSide, kSide, TextureDesc::rgba32float, picture.data());
        auto destination = texture(q(), kSide, kSide);
        // This pass is never processed. It is built to be asked for the radius it derives from the
        // state, so that the reference blur follows the pass's own rule instead of a second copy
        // of it here.
        FilmGrainKernel pass(q(), s, source, destination, false, kLibrary);
        const float radius = pass.get_resolution_radius();
        // The film type also picks the kind of blur: a non-zero type softens with FastBlur, zero
        // with the OpticalResolution convolution. The reference has to branch in the same way as
        // the pass, or the comparison at amount zero would measure the difference between two
        // blurs.
        if (s.grain.resolution_type != State::Grain::ResolutionType{0}) {
            FastBlur blur(q(), nullptr, nullptr, radius, false, kLibrary);
            blur.process(source, destination);
        } else {
            const ChannelsDesc::Transform transform{
                0, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, TSLN_NoTransform, true};
            OpticalResolution soften(q(), radius, transform, TSLN_EdgeClamp, false, kLibrary);
            soften.UnaryKernel::process(source, destination);
        }
        return contents(destination);
    }
    // Red runs from 0.02 to 0.92 across, green from 0.05 to 0.85 down, and blue from 0 to 0.6
    // along the diagonal. The channels differ in direction and range, so swapped axes or channels
    // would show in a comparison.
    static std::vector<float> ramp() {
        std::vector<float> v;
        for (size_t y = 0; y < kSide; ++y)
            for (size_t x = 0; x < kSide; ++x) {
                const float u = float(x) / float(kSide - 1), w = float(y) / float(kSide - 1);
                v.insert(v.end(), {0.02f + 0.9f * u, 0.05f + 0.8f * w, 0.3f * (u + w), 1.0f});
            }
        return v;
    }
};

// A size mismatch fails the test but does not stop it, so the loop is held to the shorter vector
// to stay within both.
float worst_difference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    float worst = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// The picture tests loop over this list, so a further generator added here is held to the same
// expectations, provided `make`, `grain_state` and `name_of` know it.
const Generator kGenerators[] = {Generator::analogue, Generator::digital};

TEST_F(GrainPictureTest, AmountZeroGivesTheSoftenedPicture) {
    for (Generator g : kGenerators)
        for (int film_type : {0, 1}) {
            SCOPED_TRACE(std::string(name_of(g)) + (film_type ? " positive" : " negative"));
            State s = grain_state(g);
            // The coarsest film on a canvas of the frame's size softens plainly.
            s.grain.canvas_size = {float(kSide), float(kSide)};
            s.grain.resolution_factor.value = 0;
            s.grain.amount.value = 0;
            s.grain.resolution_type = State::Grain::ResolutionType{film_type};
            const std::vector<float> picture = ramp();
            const std::vector<float> soft = softened(s, picture);
            // The softening is there to see, and nothing else is.
            EXPECT_GT(worst_difference(soft, picture), 1e-3f);
            EXPECT_LE(worst_difference(grained(g, s, picture), soft), 1e-6f);
        }
}

// The amounts must stay in ascending order, because each deviation is compared with the one from
// the step before. The zero step comes first and sets a baseline near 0.
TEST_F(GrainPictureTest, AGreyCardKeepsItsMeanWhileItsGrainGrowsWithTheAmount) {
    for (Generator g : kGenerators)
        for (auto format : {TextureDesc::rgba32float, TextureDesc::rgba16float}) {
            SCOPED_TRACE(std::string(name_of(g)) + (format == TextureDesc::rgba16float ? " half" : " float"));
            double previous = 0;
            for (float amount : {0.0f, 20.0f, 50.0f, 100.0f}) {
                SCOPED_TRACE(amount);
                State s = grain_state(g);
                s.grain.amount.value = amount;
                const Stats st = stats(grained(g, s, card(0.18f), format));
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(st.mean[c], 0.18, 0.002) << "channel " << c;
                    if (amount == 0)
                        EXPECT_LT(st.deviation[c], 1e-4);
                    else
                        EXPECT_GT(st.deviation[c], previous * 1.2 + 1e-4) << "channel " << c;
                }
                // Green stands for all three channels here. At the next amount every channel must
                // exceed it by a fifth plus 1e-4: after 0.0050, more than 0.0061. After the loop
                // it holds the deviation at amount 100, which the two bounds below check.
                previous = st.deviation[1];
            }
            // The full amount is plainly visible and still a grain, not a new picture.
            EXPECT_GT(previous, 0.004);
            EXPECT_LT(previous, 0.1);
        }
}

// A card level that lies in one tonal zone, with the change that switches that zone off in a
// state.
struct ZoneCase {
    const char* name;
    float level;
    std::function<void(State&)> zone_off;
};

TEST_F(GrainPictureTest, AZoneAtZeroLeavesItsTonesUntouched) {
    const ZoneCase cases[] = {
        {"shadows", 0.005f, [](State& s) { s.grain.shadows.value = 0; }},
        {"midtones", 0.18f, [](State& s) { s.grain.midtones.value = 0; }},
        {"highlights", 0.9f, [](State& s) { s.grain.highlights.value = 0; }},
    };
    for (Generator g : kGenerators)
        for (const ZoneCase& c : cases) {
            SCOPED_TRACE(std::string(name_of(g)) + " " + c.name);
            State on = grain_state(g);
            on.grain.amount.value = 100;
            // Copied after the amount is set, so the two states differ in the one zone and both
            // ask for full grain. The other zones stay on, which means that grain leaking from
            // them into this tone would fail the test.
            State off = on;
            c.zone_off(off);
            const std::vector<float> patch = card(c.level);
            // The patch itself serves as the reference, without `softened`, because a blur does
            // not change a flat card. The check after it shows that the same tone does take grain
            // while its zone is on.
            EXPECT_LE(worst_difference(grained(g, off, patch), patch), 1e-6f);
            EXPECT_GT(stats(grained(g, on, patch)).deviation[1], 2e-4);
        }
}

TEST_F(GrainPictureTest, ChromaZeroGivesTheSameGrainInEveryChannel) {
    for (Generator g : kGenerators) {
        SCOPED_TRACE(name_of(g));
        State s = grain_state(g);
        s.grain.amount.value = 100;
        s.grain.color.value = 0;
        const Stats mono = stats(grained(g, s, card(0.3f)));
        // Without this check a pass that laid no grain at all would also meet the channel gap
        // limit below.
        EXPECT_GT(mono.deviation[0], 1e-3);
        EXPECT_LE(mono.worst_channel_gap, 1e-6);
        s.grain.color.value = 100;
        EXPECT_GT(stats(grained(g, s, card(0.3f))).worst_channel_gap, 1e-3);
    }
}

TEST_F(GrainPictureTest, TwoFramesDiffer) {
    for (Generator g : kGenerators) {
        SCOPED_TRACE(name_of(g));
        const State s = grain_state(g);
        // State and picture are the same for both calls, and each call builds a new pass, so the
        // difference has to come from what the pass draws for itself and not from its settings.
        EXPECT_GT(worst_difference(grained(g, s, card(0.3f)), grained(g, s, card(0.3f))), 1e-4f);
    }
}

// The mean correlation of horizontal neighbours of the grain on a grey card: the larger the
// grain, the closer to 1.
double neighbour_correlation(const std::vector<float>& v, float level, size_t width = kSide,
                             size_t rows = kSide) {
    // Neighbours that are equal give 1, unrelated ones about 0, and a pattern alternating between
    // +d and -d gives -1. The picture must differ from `level` somewhere, or the final division is
    // 0 by 0.
    double sum = 0, sum_sq = 0;
    for (size_t y = 0; y < rows; ++y)
        for (size_t x = 0; x + 1 < width; ++x) {
            // The card's level is subtracted instead of the measured mean, which relies on the
            // grain keeping the mean. Left in, the level would dominate the products and push
            // every result towards 1. The loop stops one texel short of the row's end, where there
            // is no right-hand neighbour.
            const double a = v[(y * width + x) * 4 + 1] - level, b = v[(y * width + x + 1) * 4 + 1] - level;
            sum += a * b;
            sum_sq += a * a;
        }
    return sum / sum_sq;
}

TEST_F(GrainPictureTest, TheGrainGrowsWithItsSize) {
    for (Generator g : kGenerators) {
        SCOPED_TRACE(name_of(g));
        State s = grain_state(g);
        s.grain.amount.value = 100;
        // The digital grain's size refers to a 1080p frame: a frame half as wide sees it at half size.
        const size_t width = g == Generator::analogue ? kSide : 960,
                     height = g == Generator::analogue ? kSide : 540;
        auto correlation = [&](const State& state) {
            const std::vector<float> picture = card(0.3f, width, height);
            auto t = texture(q(), width, height, TextureDesc::rgba32float, picture.data());
            make(g, state, t, t)->process();
            // The analogue frame is read whole, the digital one just in its first 96 of 540 rows.
            // That is still 96 × 959 = 92064 pairs.
            return neighbour_correlation(texels(t), 0.3f, width, std::min<size_t>(height, 96));
        };
        const double fine = correlation(s);
        s.grain.scale.value = 12;
        const double coarse = correlation(s);
        // Asks for a clear margin, since the correlations come from two different draws and would
        // differ a little even at equal size.
        EXPECT_GT(coarse, fine + 0.15);
    }
}

// --- The generator on its own --------------------------------------------------------------------

struct GrainGeneratorTest : PictureFixture {
    // The grain of a generator dispatch with `seed` into a texture the host may read.
    std::vector<float> generate(const GrainOptions& options, const std::shared_ptr<TextureHolder>& source,
                                float seed, size_t side = 256) const {
        // The size of this texture is chosen apart from the source's, so `side` fixes how many
        // texels the statistics below rest on: 65536 at the default.
        auto grain = texture(q(), side, side, TextureDesc::rgba16float);
        FilmGrainGenerator generator(q(), options, source, grain, false, kLibrary);
        // Has to be set before `process()`. It fixes the seed, so two calls with the same options
        // and seed can be compared exactly, as the tests on picture content and on a draw of one
        // do.
        generator.encoder = [seed](CommandEncoder& e) {
            e.set(tsln::kl::args::FilmGrainGenerator::seed, seed);
        };
        generator.process();
        return texels(grain);
    }
    static double mean_of(const std::vector<float>& v, int channel) {
        double sum = 0;
        for (size_t i = channel; i < v.size(); i += 4) sum += v[i];
        return sum / double(v.size() / 4);
    }
    static double deviation_of(const std::vector<float>& v, int channel) {
        const double m = mean_of(v, channel);
        double sum = 0;
        for (size_t i = channel; i < v.size(); i += 4) sum += (v[i] - m) * (v[i] - m);
        return std::sqrt(sum / double(v.size() / 4));
    }
    // How much the grain's strength varies from one 8 × 8 block to the next.
    static double block_spread(const std::vector<float>& v, size_t side) {
        // The result is the deviation of the block energies divided by their mean, so the grain's
        // overall strength cancels out. Energies of 0.5 and 1.5 have mean 1 and deviation 0.5,
        // giving 0.5. Even independent normal texels give about sqrt(2 / 64) = 0.18, so a test
        // should compare two spreads instead of expecting 0. Texels beyond the last full block are
        // left out.
        std::vector<double> energy;
        for (size_t by = 0; by + 8 <= side; by += 8)
            for (size_t bx = 0; bx + 8 <= side; bx += 8) {
                double e = 0;
                for (size_t y = by; y < by + 8; ++y)
                    for (size_t x = bx; x < bx + 8; ++x)
                        e += double(v[(y * side + x) * 4]) * v[(y * side + x) * 4];
                energy.push_back(e / 64.0);
            }
        double m = 0, d = 0;
        for (double e : energy) m += e;
        m /= double(energy.size());
        for (double e : energy) d += (e - m) * (e - m);
        return std::sqrt(d / double(energy.size())) / m;
    }
};

TEST_F(GrainGeneratorTest, TheGrainHasZeroMeanAndUnitVarianceClusteredOrNot) {
    for (std::int32_t clustered : {0, 1}) {
        SCOPED_TRACE(clustered ? "clustered" : "plain");
        GrainOptions o;
        o.first_integer = clustered;
        o.cluster_size = 1.6f;
        const std::vector<float> grain = generate(o, frame(grey_card(0.5f)), 0.25f);
        for (int c = 0; c < 3; ++c) {
            // For independent texels the mean of 65536 unit-variance values strays by about 1/256
            // = 0.004, so the tolerance leaves roughly five times that.
            EXPECT_NEAR(mean_of(grain, c), 0.0, 0.02) << "channel " << c;
            EXPECT_NEAR(deviation_of(grain, c), 1.0, 0.05) << "channel " << c;
        }
    }
}

TEST_F(GrainGeneratorTest, ClusteredGrainGathersInPatches) {
    GrainOptions o;
    o.cluster_size = 1.6f;
    // Seed, picture and cluster size are the same in both runs. The switch alone changes, so the
    // greater spread comes from the clustering.
    o.first_integer = 0;
    const double plain = block_spread(generate(o, frame(grey_card(0.5f)), 0.5f), 256);
    o.first_integer = 1;
    const double clustered = block_spread(generate(o, frame(grey_card(0.5f)), 0.5f), 256);
    EXPECT_GT(clustered, plain * 1.5);
}

TEST_F(GrainGeneratorTest, ThePicturesContentDoesNotReachTheGrain) {
    GrainOptions o;
    // Compared exactly, with no tolerance: with the seed fixed, any influence of the picture,
    // however small, would make the two vectors differ.
    EXPECT_EQ(generate(o, frame(grey_card(0.1f)), 0.75f), generate(o, frame(test_picture()), 0.75f));
}

TEST_F(GrainGeneratorTest, ADrawOfExactlyOneIsAccepted) {
    GrainOptions o;
    const std::vector<float> one = generate(o, frame(grey_card(0.5f)), 1.0f);
    for (float v : one) ASSERT_TRUE(std::isfinite(v));
    // The key wraps: a draw of 1 makes the grain of a draw of 0.
    EXPECT_EQ(one, generate(o, frame(grey_card(0.5f)), 0.0f));
    // Shows that the seed does matter. If it were ignored, the equality above would hold for any
    // pair of draws.
    EXPECT_NE(one, generate(o, frame(grey_card(0.5f)), 0.5f));
}

TEST_F(GrainGeneratorTest, TheEightBitFormsMakeAndLayAGrain) {
    GrainOptions o;
    o.is_8bit = true;
    auto grain = texture(q(), 240, 160, TextureDesc::rgba8uint);
    FilmGrainGenerator generator(q(), o, frame(grey_card(0.5f)), grain, false, kLibrary);
    // The generator has to run before the resampler, which takes the grain texture filled here and
    // lays it over the picture in place.
    generator.process();
    State s;
    s.grain.amount.value = 100;
    auto picture = frame(grey_card(0.18f));
    impl::FilmGrainKernelImpl resampler(q(), s, true, picture, picture, grain, false, kLibrary);
    resampler.process();
    const Stats st = stats(contents(picture));
    EXPECT_NEAR(st.mean[1], 0.18, 0.003);
    EXPECT_GT(st.deviation[1], 1e-3);
}

// --- The film chain ------------------------------------------------------------------------------

struct GrainChainTest : PictureFixture {};

// A type other than 0 or 1 picks neither pass, and switching the grain off overrides the type. No
// textures are needed, since the chain is built and asked but not run.
TEST_F(GrainChainTest, TheGeneratorChoiceAndTheSwitchPickThePass) {
    const struct {
        std::int32_t type;
        bool enabled;
        bool film, scan;
    } cases[] = {
        {0, true, true, false},   {1, true, false, true},   {2, true, false, false},
        {0, false, false, false}, {1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.enabled ? " on" : " off"));
        State s;
        s.grain.type = c.type;
        s.grain.enabled = c.enabled;
        processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
        const processor::Base& base = *film.base;
        // Both passes exist whatever the type or the switch says. Those two settings decide which
        // one `is_enable` reports, so choosing another generator does not depend on a pass being
        // created later.
        ASSERT_TRUE(base.film_grain_kernel && base.scan_grain_kernel);
        EXPECT_EQ(base.is_enable(base.film_grain_kernel), c.film);
        EXPECT_EQ(base.is_enable(base.scan_grain_kernel), c.scan);
    }
}

// An absent page differs from a switched-off one: here the passes are not created at all, while
// with `enabled` false they are held and reported as off.
TEST_F(GrainChainTest, WithoutThePageThereIsNoGrainPass) {
    State s;
    s.grain.present = false;
    processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    EXPECT_FALSE(film.base->film_grain_kernel);
    EXPECT_FALSE(film.base->scan_grain_kernel);
}

TEST_F(GrainChainTest, GrainReachesTheFrameThroughTheChain) {
    State s;
    s.grain.canvas_size = {float(kWidth * 4), float(kHeight * 4)};
    s.grain.amount.value = 100;
    // Only the grain page acts.
    s.input.present = s.film.present = s.print.present = s.expand.present = false;
    s.vignette.present = s.halation.present = s.bloom.present = false;
    s.print.color_head.present = s.film_breath.present = s.gate_weave.present = false;
    s.output.present = false;
    processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    auto source = frame(grey_card(0.2f));
    // Starts black, so a chain that never wrote its destination would leave a mean of 0 and fail
    // the check for 0.2.
    auto destination = frame(grey_card(0.0f));
    // The chain was built without textures, so both must be set before `process()`.
    film.set_source(source);
    film.set_destination(destination);
    film.process();
    const Measures m = measure(contents(destination));
    EXPECT_NEAR(m.mean, 0.2, 0.003);
    // The source is a flat card and the other pages are absent, so contrast in the result shows
    // that the grain pass ran. The mean check before it shows that the card came through at its
    // own level.
    EXPECT_GT(m.contrast, 1e-3);
}

}  // namespace
