/*
 * Tests the stream colour transforms from the formulas up to the GPU pass. The double-precision
 * functions `to_stream` and `from_stream` are checked first and then serve as the reference for
 * the 65-point tables built from them. The fixture sends a grid of working colours through
 * `StreamTransform` in either direction and reads the result back, for round trips, partial impact
 * and a plain gamma. The last tests cover the shared LUT cache: when an entry is reused, when a
 * request is refused and how its key is formed. That cache is a singleton, so the fixture empties
 * it after each test.
 */
#include "gpu/colour/stream_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "gpu/colour/colour_spaces.h"
#include "gpu_fixture.h"

using namespace tamsolen;

namespace {

const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;

// Sets only the id and the two table references; everything else keeps its default. The forward
// table serves `TSLN_ToStream` and the inverse one `TSLN_FromStream`. Clearing `is_identity` is
// what brings the tables into play.
_TSLN_StreamSpace_ space_of(ocio::Space s, const char* id) {
    _TSLN_StreamSpace_ space;
    space.id.assign(id);
    space.transform_lut.is_identity = false;
    space.transform_lut.forward = ocio::forward_params(s);
    space.transform_lut.inverse = ocio::inverse_params(s);
    return space;
}

// How far working → stream → working through the two 65-point tables may stray. Trilinear
// interpolation of a log input against the 2.2-power output bends most where an output channel
// nears zero: near black, and in saturated colours whose wide-gamut channels nearly cancel. So the
// whole grid is held to a bound in linear light, and the grey axis to one in the working encoding.
struct BuiltInSpace {
    ocio::Space space;
    const char* id;
    double linear_tolerance;  // any colour of the grid, decoded to linear light
    double grey_tolerance;    // greys, in the working encoding (black is the worst)
};
const BuiltInSpace kBuiltIns[] = {
    {ocio::Space::cineon_log, "cineon_log", 1e-3, 0.011},
    {ocio::Space::dvr_wg_intermediate, "dvr_wg_intermediate", 0.04, 0.002},
    {ocio::Space::dvr_wg_rec709, "dvr_wg_rec709", 0.01, 0.005},
    {ocio::Space::aces_cct_ap1, "aces_cct_ap1", 0.04, 0.008},
};

// The working encoding undone: linear light.
std::vector<float> linear(std::vector<float> v) {
    // A negative base with a fractional exponent gives NaN, so the power is taken of the magnitude
    // and the sign put back: -0.5 becomes about -0.218. Table results can fall slightly below
    // zero.
    for (float& x : v) x = std::copysign(std::pow(std::abs(x), 2.2f), x);
    return v;
}

// The working-space colours of the round trips: 11 steps per axis, 1331 colours in a 121 × 11 image.
std::vector<float> colour_grid() {
    // Red runs fastest, then green, then blue, so colour (r, g, b) in tenths starts at float (b *
    // 121 + g * 11 + r) * 4. The tests below rely on this order. Alpha is 0.75 rather than 1, so
    // that a pass overwriting it would be noticed.
    std::vector<float> grid;
    for (int b = 0; b <= 10; ++b)
        for (int g = 0; g <= 10; ++g)
            for (int r = 0; r <= 10; ++r) grid.insert(grid.end(), {r / 10.0f, g / 10.0f, b / 10.0f, 0.75f});
    return grid;
}

// Each row of 121 texels holds the 11 × 11 red and green steps of one blue value, which makes the
// image's row order the same as the grid's.
TextureDesc grid_desc() {
    TextureDesc d;
    d.width = 121;
    d.height = 11;
    return d;
}

std::vector<float> contents(const std::shared_ptr<TextureHolder>& t) {
    std::vector<float> v;
    // `get_contents` returns something that tests true on failure. The check is an EXPECT because
    // the ASSERT macros do not compile in a function that returns a value.
    EXPECT_FALSE(t->get_contents(v));
    return v;
}

// `b` must be at least as long as `a`, whose length drives the loop.
double max_difference(const std::vector<float>& a, const std::vector<float>& b) {
    double m = 0;
    for (size_t i = 0; i < a.size(); ++i) m = std::max(m, double(std::abs(a[i] - b[i])));
    return m;
}

class StreamTransformTest : public test::QueueFixture {
  protected:
    // Cache keys contain the queue's address. Emptying the cache keeps LUTs of this test's queue
    // from being found by a later test whose queue happens to get the same address.
    void TearDown() override { SimpleSingleton<stream_space_cache>::Instance().invalidate(); }

    // The grid through one transform of `space`.
    std::vector<float> transformed(const std::vector<float>& input, const _TSLN_StreamSpace_& space,
                                   TSLN_TransformDirection direction, float impact = 1.0f) {
        auto source = TextureHolder::Make(q(), grid_desc(), input.data());
        auto destination = grid_desc().make(q());
        StreamTransform transform(q(), source, destination, space, direction, impact, true, kLibrary);
        transform.process();
        return contents(destination);
    }
};

}  // namespace

TEST(ColourSpaces, EachEncodingInvertsExactly) {
    for (const auto& s : kBuiltIns) {
        double worst = 0;
        // Red goes below 0 and above 1, so the encodings must also invert outside the nominal
        // range.
        for (double r = -0.1; r <= 1.3; r += 0.05)
            for (double g = 0; g <= 1.0; g += 0.25)
                for (double b : {0.0, 0.01, 0.5, 1.0}) {
                    const ocio::Colour c{r, g, b};
                    const auto back = ocio::from_stream(s.space, ocio::to_stream(s.space, c));
                    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(back[k] - c[k]));
                }
        // Exact but for rounding, which the 2.2 root magnifies near zero.
        EXPECT_LT(worst, 1e-6) << s.id;
    }
}

TEST(ColourSpaces, PublishedAnchorsHold) {
    // Cineon: working white is linear 1, code value 685; black is code 95.
    EXPECT_NEAR(ocio::to_stream(ocio::Space::cineon_log, {1, 1, 1})[1] * 1023.0, 685.0, 1e-9);
    // Multiplying by 1023 turns the normalised signal into a 10-bit code value.
    EXPECT_NEAR(ocio::to_stream(ocio::Space::cineon_log, {0, 0, 0})[0] * 1023.0, 95.0, 1e-9);
    // ACEScct: linear 0.18 (here a grey, so the gamut change keeps it) is 0.4135884.
    const double grey = std::pow(0.18, 1.0 / 2.2);
    EXPECT_NEAR(ocio::to_stream(ocio::Space::aces_cct_ap1, {grey, grey, grey})[2], 0.4135884, 1e-6);
    // DaVinci Intermediate: linear 0.18 is 0.336043.
    EXPECT_NEAR(ocio::to_stream(ocio::Space::dvr_wg_intermediate, {grey, grey, grey})[0], 0.336043, 1e-5);
    // BT.709 curve: linear 0.18 is 0.409.
    EXPECT_NEAR(ocio::to_stream(ocio::Space::dvr_wg_rec709, {grey, grey, grey})[1], 0.4090077, 1e-6);
    // Pure working red lies inside both wide gamuts.
    for (auto s : {ocio::Space::dvr_wg_intermediate, ocio::Space::aces_cct_ap1}) {
        // Only red is compared. Green and blue return near zero, where the 2.2 root magnifies
        // rounding far beyond 1e-9.
        const auto red = ocio::from_stream(s, ocio::to_stream(s, {1, 0, 0}));
        EXPECT_NEAR(red[0], 1.0, 1e-9);
    }
}

TEST(ColourSpaces, TablesAreComputedOnFirstUseOnly) {
    const auto& reference = ocio::CineonLog::forward::lut::params;
    EXPECT_TRUE(reference.enabled);
    EXPECT_EQ(reference.size, 65u);
    EXPECT_EQ(reference.channels, 4u);
    const float* data = reference.data;
    // The fourth float of the first entry is its alpha: zero in untouched storage, 1 once the
    // table is filled. This holds only while nothing in the process has prepared the cineon table,
    // so tests that use the tables must run after this one; the two above call just the formulas.
    EXPECT_EQ(data[3], 0.0f) << "computed while loading";
    std::vector<std::thread> threads;
    std::vector<const float*> seen(4);
    // Four threads race for the first use, and all must get the same address. `i` is captured by
    // value because the loop goes on changing it, and each thread writes only its own slot of
    // `seen`.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = ocio::prepare(reference); });
    for (auto& t : threads) t.join();
    for (const float* p : seen) EXPECT_EQ(p, data);
    EXPECT_EQ(data[3], 1.0f);
    // Entry (r, g, b) holds the image of (r, g, b) / 64, red fastest.
    const size_t r = 10, g = 20, b = 30;
    const auto expected = ocio::to_stream(ocio::Space::cineon_log, {r / 64.0, g / 64.0, b / 64.0});
    // For (10, 20, 30) this is entry (30 * 65 + 20) * 65 + 10 = 128060, float 512240. The colour
    // is divided by 64, not 65, because 65 points include both ends of 0 to 1.
    const float* entry = data + ((b * 65 + g) * 65 + r) * 4;
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(entry[k], float(expected[k]));
    // A reference to no built-in table passes through untouched.
    EXPECT_EQ(ocio::prepare(stream_space_transform_lut_identity()),
              stream_space_transform_lut_identity().data);
}

TEST_F(StreamTransformTest, EachBuiltInSpaceRoundTripsThroughItsTables) {
    const auto grid = colour_grid();
    for (const auto& s : kBuiltIns) {
        const auto space = space_of(s.space, s.id);
        const auto stream = transformed(grid, space, TSLN_ToStream);
        // The stream picture is the space's encoding, not the working picture.
        const auto exact = ocio::to_stream(s.space, {0.5, 0.5, 0.5});
        // Float (5 * 121 + 5 * 11 + 5) * 4 = 2660 is the red of the grid's middle grey. Without
        // this check, two passes that did nothing would satisfy the round trip.
        EXPECT_NEAR(stream[(5 * 121 + 5 * 11 + 5) * 4], exact[0], 1e-3) << s.id;
        const auto back = transformed(stream, space, TSLN_FromStream);
        EXPECT_LT(max_difference(linear(back), linear(grid)), s.linear_tolerance) << s.id;
        double grey = 0;
        for (size_t v = 0; v <= 10; ++v)
            for (size_t k = 0; k < 3; ++k) {
                // A grey has equal steps on all axes, so greys lie 133 texels apart: v = 5 is
                // texel 665.
                const size_t i = (v * 121 + v * 11 + v) * 4 + k;
                grey = std::max(grey, double(std::abs(back[i] - grid[i])));
            }
        EXPECT_LT(grey, s.grey_tolerance) << s.id;
        // Alpha takes no part in the colour transform and must come back bit for bit, hence
        // equality and no tolerance.
        for (size_t i = 3; i < back.size(); i += 4) ASSERT_EQ(back[i], 0.75f);
    }
}

TEST_F(StreamTransformTest, ASpaceWithoutTransformLeavesColoursAlone) {
    const auto grid = colour_grid();
    EXPECT_EQ(transformed(grid, _TSLN_StreamSpace_{}, TSLN_FromStream), grid);
    EXPECT_EQ(transformed(grid, _TSLN_StreamSpace_{}, TSLN_ToStream), grid);
    // This space does have tables, so here it is the direction alone that switches the transform
    // off.
    const auto cineon = space_of(ocio::Space::cineon_log, "cineon_log");
    EXPECT_EQ(transformed(grid, cineon, TSLN_NoTransform), grid);
}

TEST_F(StreamTransformTest, ImpactMixesSourceAndResult) {
    const auto grid = colour_grid();
    const auto space = space_of(ocio::Space::aces_cct_ap1, "aces_cct_ap1");
    // Zero impact has to return the source exactly, without even rounding from the mix.
    EXPECT_EQ(transformed(grid, space, TSLN_ToStream, 0.0f), grid);
    const auto full = transformed(grid, space, TSLN_ToStream, 1.0f);
    const auto half = transformed(grid, space, TSLN_ToStream, 0.5f);
    for (size_t i = 0; i < grid.size(); ++i) ASSERT_NEAR(half[i], (grid[i] + full[i]) / 2, 1e-6) << i;
}

TEST_F(StreamTransformTest, TheGammaBlockDecodesFromTheStreamAndEncodesTowardsIt) {
    _TSLN_StreamSpace_ apple;
    apple.id.assign("apple_gamma");
    apple.transform_func.is_identity = false;
    // The first parameter is the exponent. Decoding from the stream raises to 10/9, so 0.5 becomes
    // about 0.463, and encoding applies the inverse power.
    apple.transform_func.gamma = {1, {10.0f / 9.0f, 0, 1, 0, 1, 0}};
    const auto grid = colour_grid();
    const auto working = transformed(grid, apple, TSLN_FromStream);
    for (size_t i = 0; i < grid.size(); i += 4)
        ASSERT_NEAR(working[i], std::pow(grid[i], 10.0f / 9.0f), 1e-6);
    EXPECT_LT(max_difference(transformed(working, apple, TSLN_ToStream), grid), 1e-5);
}

TEST_F(StreamTransformTest, TheTransformHoldsItsOwnCopyOfTheSpace) {
    auto space = std::make_unique<_TSLN_StreamSpace_>(space_of(ocio::Space::dvr_wg_rec709, "dvr_wg_rec709"));
    // One texture can be both source and destination, since the transform is never run in this
    // test.
    auto t = grid_desc().make(q());
    StreamTransform transform(q(), t, t, *space, TSLN_ToStream, 0.25f, false, kLibrary);
    // Destroys the caller's space. The getters below can only give the right answers from the
    // transform's own copy.
    space.reset();
    EXPECT_EQ(transform.get_space().id, "dvr_wg_rec709");
    EXPECT_EQ(transform.get_direction(), TSLN_ToStream);
    EXPECT_EQ(transform.get_impact(), 0.25f);
    // Handing the transform its own space must leave that space intact.
    transform.set_space(transform.get_space());
    EXPECT_EQ(transform.get_space().id, "dvr_wg_rec709");
    _TSLN_StreamSpace_ other;
    transform.set_space(other);
    other.id.assign("changed_later");
    // The id a default-constructed space has; the change made to `other` after `set_space` must
    // not reach the transform.
    EXPECT_EQ(transform.get_space().id, "rec_709_g22");
    StreamTransform defaults(q(), t, t);
    EXPECT_EQ(defaults.get_space().name, "Rec.709");
}

TEST_F(StreamTransformTest, TheCacheKeepsOneLutPerQueueSpaceAndDirection) {
    auto& cache = SimpleSingleton<stream_space_cache>::Instance();
    const auto space = space_of(ocio::Space::dvr_wg_intermediate, "dvr_wg_intermediate");
    const auto first = cache.get_lut(q(), space, TSLN_ToStream);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->get_lut_size(), 65u);
    EXPECT_EQ(cache.get_lut(q(), space, TSLN_ToStream), first);

    auto renamed = space;
    // The display name is not part of the key, so a renamed space shares the LUT.
    renamed.name.assign("Another name");
    EXPECT_EQ(cache.get_lut(q(), renamed, TSLN_ToStream), first);

    const auto inverse = cache.get_lut(q(), space, TSLN_FromStream);
    EXPECT_NE(inverse, first);

    auto other_queue = mtl::adopt(device->newCommandQueue());
    EXPECT_NE(cache.get_lut(other_queue.get(), space, TSLN_ToStream), first);
    EXPECT_NE(stream_space_cache::get_hash(other_queue.get(), space, TSLN_ToStream),
              stream_space_cache::get_hash(q(), space, TSLN_ToStream));

    cache.invalidate();
    // `first` is still held here, so its memory cannot be reused and a different pointer proves
    // that the LUT was built anew.
    const auto again = cache.get_lut(q(), space, TSLN_ToStream);
    EXPECT_NE(again, first);
    EXPECT_EQ(first->get_lut_size(), 65u) << "a LUT handed out stays valid";
}

TEST_F(StreamTransformTest, AReferenceThatIsNotEnabledGivesTheOneEntryIdentity) {
    auto& cache = SimpleSingleton<stream_space_cache>::Instance();
    auto space = space_of(ocio::Space::cineon_log, "cineon_log");
    // Default parameters are not enabled. Only the inverse reference is replaced, which is why the
    // requests use `TSLN_FromStream`.
    space.transform_lut.inverse = lut::params{};
    const auto identity = cache.get_lut(q(), space, TSLN_FromStream);
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->get_lut_size(), 1u);
    EXPECT_EQ(cache.get_lut(q(), space, TSLN_FromStream), identity);

    // A reference that cannot be read gives nothing, and nothing is cached.
    _TSLN_StreamSpace_ broken;
    broken.id.assign("broken");
    broken.transform_lut.forward = {.enabled = true, .size = 65, .channels = 4, .data = nullptr};
    EXPECT_EQ(cache.get_lut(q(), broken, TSLN_ToStream), nullptr);
    // Same id as the failed request: success now shows that the earlier null result was not
    // remembered.
    broken.transform_lut.forward.data = ocio::forward_params(ocio::Space::cineon_log).data;
    EXPECT_NE(cache.get_lut(q(), broken, TSLN_ToStream), nullptr);
    broken.transform_lut.forward.channels = 3;
    // A LUT is now cached for the id "broken". A new id keeps that entry from answering, so the
    // channel count itself is judged.
    broken.id.assign("broken_channels");
    EXPECT_EQ(cache.get_lut(q(), broken, TSLN_ToStream), nullptr);
    // A built-in table, or the identity entry, claimed at a size beyond what it holds.
    broken.transform_lut.forward.channels = 4;
    // The built-in table has 65 points per axis; accepting 200 would read far past its end.
    broken.transform_lut.forward.size = 200;
    broken.id.assign("broken_size");
    EXPECT_EQ(cache.get_lut(q(), broken, TSLN_ToStream), nullptr);
    broken.transform_lut.forward.data = lut::identity_entry;
    EXPECT_EQ(cache.get_lut(q(), broken, TSLN_ToStream), nullptr);
}

TEST(StreamSpaceCache, TheKeyFollowsItsTerms) {
    _TSLN_StreamSpace_ space;
    // An invented address: the queue enters the hash only as a number and is never dereferenced.
    const void* queue = reinterpret_cast<const void*>(uintptr_t(0x1000));
    const size_t base = stream_space_cache::get_hash(queue, space, TSLN_ToStream);
    EXPECT_EQ(stream_space_cache::get_hash(queue, space, TSLN_FromStream), base + 100);
    space.expandable = true;
    EXPECT_EQ(stream_space_cache::get_hash(queue, space, TSLN_ToStream), base + 1000000);
    space.expandable = false;
    space.transform_func.gamma = {1, {1.5f, 0, 0, 0, 0, 0}};
    // The gamma block adds a fixed term and its exponent in hundredths: 1.5 counts as 150, times
    // 10000.
    EXPECT_EQ(stream_space_cache::get_hash(queue, space, TSLN_ToStream), base + 1000000000 + 150 * 10000);
    // A negative or undefined curve value gives a defined key.
    space.transform_func.curve.values[0] = -2.0f;
    EXPECT_EQ(stream_space_cache::get_hash(queue, space, TSLN_ToStream),
              base + 1000000000 + 150 * 10000 - 200 * 10000);
    // Converting NaN to an integer is undefined in C++. It has to count as zero here, so the key
    // equals the one from before the curve value was set.
    space.transform_func.curve.values[0] = std::nanf("");
    EXPECT_EQ(stream_space_cache::get_hash(queue, space, TSLN_ToStream), base + 1000000000 + 150 * 10000);
}
