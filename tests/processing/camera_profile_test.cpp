// The camera profile pass and its LUT cache, on camera LUT files enciphered with the build's key.
#include "processing/passes/camera_profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/singleton.h"
#include "gpu/passes/pass_kernel.h"
#include "lut_files.h"
#include "lut_images.h"
#include "processing/film.h"
#include "processing/passes/camera_profile_cache.h"
#include "state/defaults.h"
#include "tests/foundation/test_dir.h"
#include "tests/processing/picture.h"

using namespace tamsolen;
using namespace tamsolen::test;
using fixtures::ColourMap;

namespace {

// The rounding of a 16-bit float frame below 1: half its step there.
constexpr float kHalfFrameRounding = 1.0f / 2048.0f;

// The baseline space of these tests. The key test changes one field of a fresh copy at a time, so
// a different profile can be put down to that field alone.
_TSLN_StreamSpace_ camera_space() {
    _TSLN_StreamSpace_ space;
    space.type = TSLN_CameraInput;
    space.expandable = true;
    space.id.assign("camera");
    space.name.assign("Choose Camera");
    return space;
}

// Ramps of every hue and level inside the table's domain.
std::vector<float> unit_picture() {
    // Red rises along x, green along y, and blue falls along x while growing with y: the first
    // texel is (0, 0, 0.2, 0.25) and the last (1, 1, 0, 0.75). The channels differ from each
    // other, so swapped axes show up, and alpha varies so that a constant written there does too.
    std::vector<float> v;
    v.reserve(kWidth * kHeight * 4);
    for (size_t y = 0; y < kHeight; ++y)
        for (size_t x = 0; x < kWidth; ++x) {
            const float u = float(x) / float(kWidth - 1), w = float(y) / float(kHeight - 1);
            v.insert(v.end(), {u, w, (1.0f - u) * (0.2f + 0.8f * w), 0.25f + 0.5f * u});
        }
    return v;
}

float worst_difference(const std::vector<float>& out, const std::vector<float>& expected) {
    // A read-back of the wrong length counts as infinitely far off, so it fails whatever threshold
    // the caller compares with, and the loop below never indexes past the shorter vector.
    if (out.size() != expected.size()) return std::numeric_limits<float>::infinity();
    float worst = 0;
    for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - expected[i]));
    return worst;
}

// The expected picture, worked out on the CPU by applying the map directly to the colours. No
// table is involved, so comparing with it also measures the error of the table and its
// interpolation. Alpha is carried over as it was.
std::vector<float> mapped(const std::vector<float>& picture, const ColourMap& map) {
    std::vector<float> v = picture;
    for (size_t i = 0; i < v.size(); i += 4) {
        const fixtures::Colour c = map({v[i], v[i + 1], v[i + 2]});
        v[i] = c[0];
        v[i + 1] = c[1];
        v[i + 2] = c[2];
    }
    return v;
}

// Base of the tests below. Since the folder is a member, a test gets its own fixture object and
// writes its LUT files there. The helpers use the same key for writing and for looking up.
struct CameraProfileTest : PictureFixture {
    tamsolen::testing::TempDir dir;

    // A ".clut" file in the test folder; its path.
    std::string write_lut(const std::string& name, const ColourMap& map, unsigned tiles = 4) const {
        const std::string path = dir / (name + ".clut");
        // The key has to be the one that find() passes to the cache, or the file could not be read
        // back.
        fixtures::write_camera_lut(path, fixtures::square_lut_png(tiles, map), Defaults::key);
        return path;
    }
    // A camera input whose chosen profile is the file `name` of the test folder.
    State camera_state(const std::string& name) const {
        State s;
        s.input.space = camera_space();
        s.input.camera.enabled = true;
        // The file is given relative to the storage folder, with a leading slash. Joined to the
        // folder set below, it names the file that write_lut(name, ...) makes. Nothing here checks
        // that the file exists, which the tests of missing profiles rely on.
        s.input.camera.profile.set(name, "/" + name + ".clut");
        s.input.camera.profile.set_storage_dir(dir.path().string());
        s.input.camera.profile.set_cache_dir(dir / "cache");
        return s;
    }
    // A look-up with the arguments that most tests leave alone. A null queue stands for the
    // fixture's own, so a test passes one only to get a different key.
    camera_profile_cache::Lookup find(const camera_profile_cache& cache, const std::string& path,
                                      const _TSLN_StreamSpace_& space = camera_space(),
                                      const void* queue = nullptr, const std::string& cache_dir = "") const {
        // The `true` asks for a failure to be reported. With `false` the look-up keeps quiet and
        // leaves the message for a later one, as AFailureIsLeftForTheLookUpThatReportsIt shows.
        return cache.find(queue ? queue : q(), path, cache_dir, Defaults::key, space, TSLN_NoTransform, true,
                          kLibrary);
    }
};

// One run of the pass: which file to load, the same map for the CPU reference, the frame format,
// and whether source and destination are one texture.
struct ProfileCase {
    const char* name;
    ColourMap map;
    TextureDesc::PixelFormat format;
    bool in_place;
    float threshold;  // the profile's image holds 16-bit levels; a half frame rounds as well
};

TEST_F(CameraProfileTest, TheProfileTableReachesEveryTexel) {
    write_lut("identity", fixtures::identity_colour);
    write_lut("inverting", fixtures::inverted_colour);
    // Two maps, two formats and both texture arrangements make eight runs. The identity alone
    // would also pass if the kernel merely copied the picture; the inverting map rules that out.
    const ProfileCase cases[] = {
        {"identity", fixtures::identity_colour, TextureDesc::rgba32float, true, kSixteenBitStep},
        {"identity", fixtures::identity_colour, TextureDesc::rgba32float, false, kSixteenBitStep},
        {"identity", fixtures::identity_colour, TextureDesc::rgba16float, true, kHalfFrameRounding},
        {"identity", fixtures::identity_colour, TextureDesc::rgba16float, false, kHalfFrameRounding},
        {"inverting", fixtures::inverted_colour, TextureDesc::rgba32float, true, kSixteenBitStep},
        {"inverting", fixtures::inverted_colour, TextureDesc::rgba32float, false, kSixteenBitStep},
        {"inverting", fixtures::inverted_colour, TextureDesc::rgba16float, true, kHalfFrameRounding},
        {"inverting", fixtures::inverted_colour, TextureDesc::rgba16float, false, kHalfFrameRounding},
    };
    const std::vector<float> picture = unit_picture();
    for (const ProfileCase& c : cases) {
        // Names the run in a failure message, since all eight share the same assertions.
        SCOPED_TRACE(std::string(c.name) + (c.format == TextureDesc::rgba16float ? " half" : " float") +
                     (c.in_place ? " in place" : " into another texture"));
        CameraProfileKernel pass(q(), camera_state(c.name), nullptr, nullptr, false, kLibrary);
        // The constructor has loaded the table by the time it returns, with no update_state in
        // between. Both the holder and the table inside it are tested before they are
        // dereferenced.
        ASSERT_TRUE(pass.get_profile() && pass.get_profile()->get());
        // The table's own format does not follow the frame's: it is 32-bit float for the half
        // float frames as well.
        EXPECT_EQ(pass.get_profile()->get()->get_texture()->get_pixel_format(), TextureDesc::rgba32float);
        auto source = frame_of(picture, c.format);
        // A separate destination starts out as zeros, so a pass that wrote nothing could not pass
        // for a correct one. In place, the kernel reads and writes the same texture.
        auto destination = c.in_place ? source : frame_of(std::vector<float>(picture.size(), 0.0f), c.format);
        pass.process(source, destination);
        const std::vector<float> out = floats_of(destination);
        EXPECT_LE(worst_difference(out, mapped(picture, c.map)), c.threshold);
        // The alpha channel is the source's.
        for (size_t i = 3; i < out.size(); i += 4) ASSERT_NEAR(out[i], picture[i], c.threshold) << i;
    }
}

TEST_F(CameraProfileTest, ColoursOutsideTheTableTakeItsEdge) {
    write_lut("identity", fixtures::identity_colour);
    // With the identity table the output is the coordinate that was really looked up, so the
    // clamping can be read straight off the result.
    CameraProfileKernel pass(q(), camera_state("identity"), nullptr, nullptr, false, kLibrary);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> picture = grey_card(0.5f);
    // The first texel's red of -0.5 goes to 0 and its green of 1.5 to 1, while 0.25 stays. In the
    // second, the NaN and the infinity both become 0. A plain clamp would send positive infinity
    // to 1, so it needs handling of its own.
    const std::vector<std::vector<float>> outside = {
        {-0.5f, 1.5f, 0.25f, 1.0f}, {nan, 0.5f, std::numeric_limits<float>::infinity(), 0.5f}};
    // Values that are not finite read the table's first entry.
    const std::vector<std::vector<float>> expected = {{0.0f, 1.0f, 0.25f, 1.0f}, {0.0f, 0.5f, 0.0f, 0.5f}};
    // The two texels replace the first two of the grey card, at floats 0 to 3 and 4 to 7.
    for (size_t i = 0; i < outside.size(); ++i)
        std::copy(outside[i].begin(), outside[i].end(), picture.begin() + i * 4);
    auto source = frame(picture);
    pass.process(source, source);
    const std::vector<float> out = contents(source);
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(out[i * 4 + k], expected[i][k], kSixteenBitStep) << i << ' ' << k;
}

TEST_F(CameraProfileTest, TheKeyIsTheQueueThePathAndTheSpace) {
    const std::string path = write_lut("identity", fixtures::identity_colour);
    camera_profile_cache cache;
    mtl::Ref<mtl::CommandQueue> other_queue = mtl::adopt(device->newCommandQueue());

    // Held for the whole test, so that the comparisons below are made with a live profile and not
    // with an address that a later one could have taken over.
    const auto first = find(cache, path).profile;
    ASSERT_TRUE(first && first->get());
    EXPECT_EQ(cache.size(), 1u);
    // Another cache folder names the same profile.
    EXPECT_EQ(find(cache, path, camera_space(), nullptr, dir / "elsewhere").profile, first);
    EXPECT_EQ(cache.size(), 1u);

    // Another queue, another space id or another space type: an entry of its own.
    EXPECT_NE(find(cache, path, camera_space(), other_queue.get()).profile, first);
    // The count is checked along with the pointer: it shows that the new entry was added beside
    // the earlier ones and did not replace one of them.
    EXPECT_EQ(cache.size(), 2u);
    _TSLN_StreamSpace_ renamed = camera_space();
    renamed.id.assign("camera_b");
    EXPECT_NE(find(cache, path, renamed).profile, first);
    EXPECT_EQ(cache.size(), 3u);
    _TSLN_StreamSpace_ retyped = camera_space();
    retyped.type = TSLN_TransformSpace;
    EXPECT_NE(find(cache, path, retyped).profile, first);
    EXPECT_EQ(cache.size(), 4u);
    EXPECT_TRUE(cache.contains(camera_profile_cache::get_key(q(), path, "", retyped, TSLN_NoTransform)));

    // A sum of the parts' hashes would take a path and a space id swapped for one key.
    _TSLN_StreamSpace_ named_x = camera_space(), named_y = camera_space();
    named_x.id.assign("x");
    named_y.id.assign("y");
    // Path "y" with id "x" against path "x" with id "y": added hashes would give h(y) + h(x) and
    // h(x) + h(y), which are equal. Neither file exists, as only the keys are built.
    EXPECT_FALSE(camera_profile_cache::get_key(q(), "y", "", named_x, TSLN_NoTransform) ==
                 camera_profile_cache::get_key(q(), "x", "", named_y, TSLN_NoTransform));
}

TEST_F(CameraProfileTest, TheProfilesOfADestroyedQueueGo) {
    const std::string path = write_lut("identity", fixtures::identity_colour);
    camera_profile_cache cache;
    mtl::Ref<mtl::CommandQueue> other_queue = mtl::adopt(device->newCommandQueue());
    // A bare address that outlives its queue. It is handed to get_key again after the queue is
    // gone, so the key may use it for its value only and must not dereference it.
    const void* other = other_queue.get();
    const auto kept = find(cache, path, camera_space(), other).profile;
    ASSERT_TRUE(find(cache, path).profile);
    ASSERT_EQ(cache.size(), 2u);

    // Drops the test's reference, and the entry must go without another find(). For that, neither
    // the cache nor the held profile may keep the queue alive. The removal matters because the key
    // holds an address: a later queue created at the same one would otherwise be given the old
    // queue's profile.
    other_queue = nullptr;
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_FALSE(
        cache.contains(camera_profile_cache::get_key(other, path, "", camera_space(), TSLN_NoTransform)));
    EXPECT_TRUE(
        cache.contains(camera_profile_cache::get_key(q(), path, "", camera_space(), TSLN_NoTransform)));
    // A pass that held the profile still holds its table.
    EXPECT_TRUE(kept->get()->get_texture());
}

TEST_F(CameraProfileTest, TheLeastRecentlyUsedProfilesGoFirst) {
    // One small file serves all the look-ups of this test. The space id alone sets the entries
    // apart, which keeps the many loads cheap.
    const std::string path = write_lut("small", fixtures::identity_colour, 2);
    camera_profile_cache cache;
    auto space_named = [](size_t i) {
        _TSLN_StreamSpace_ s = camera_space();
        s.id.assign("space_" + std::to_string(i));
        return s;
    };
    // Fills the cache exactly, loading 0 first. Touching 0 again then leaves 1 as the oldest, so
    // the extra entry that follows has to push out 1. Were entries dropped in order of loading, 0
    // would go instead.
    for (size_t i = 0; i < camera_profile_cache::kCapacity; ++i)
        ASSERT_TRUE(find(cache, path, space_named(i)).profile);
    const auto first = find(cache, path, space_named(0)).profile;  // now the most recent
    ASSERT_TRUE(find(cache, path, space_named(camera_profile_cache::kCapacity)).profile);

    EXPECT_EQ(cache.size(), camera_profile_cache::kCapacity);
    // Asks with contains() and not find(), because find() would load a dropped profile again and
    // push out another, changing what is being checked.
    auto held = [&](size_t i) {
        return cache.contains(camera_profile_cache::get_key(q(), path, "", space_named(i), TSLN_NoTransform));
    };
    EXPECT_TRUE(held(0));
    EXPECT_FALSE(held(1));
    EXPECT_TRUE(held(2));
    EXPECT_TRUE(held(camera_profile_cache::kCapacity));
    // Being held by a caller and being in the cache are separate matters: the table stays usable
    // through the caller's own hold.
    EXPECT_TRUE(first->get()->get_texture());
}

TEST_F(CameraProfileTest, AMissingFileIsReportedOnceAndPickedUpOnceItIsThere) {
    camera_profile_cache cache;
    const std::string path = dir / "missing.clut";
    const auto failed = find(cache, path);
    EXPECT_FALSE(failed.profile);
    EXPECT_NE(failed.failure.find("could not be opened or found"), std::string::npos) << failed.failure;
    // A failed load does not count as an entry, so failures take up no room in the cache.
    EXPECT_EQ(cache.size(), 0u);
    const auto again = find(cache, path);
    EXPECT_FALSE(again.profile);
    // An empty message with no profile means that the failure is already known. The caller still
    // has to test the profile, as the message alone does not tell success from a repeated failure.
    EXPECT_EQ(again.failure, "");

    // The file appears under the same path, and the next look-up finds it without the cache being
    // cleared or told.
    write_lut("missing", fixtures::inverted_colour);
    const auto found = find(cache, path);
    EXPECT_TRUE(found.profile && found.profile->get());
    EXPECT_EQ(found.failure, "");
}

TEST_F(CameraProfileTest, AFailedFileIsTriedAgainOnlyOnceItHasChanged) {
    const std::string path = write_lut("profile", fixtures::inverted_colour);
    const auto good_size = std::filesystem::file_size(path);
    std::vector<char> good(good_size);
    {
        std::ifstream in(path, std::ios::binary);
        in.read(good.data(), std::streamsize(good.size()));
    }
    // As many bytes as the good file, so that its size cannot give the later swap away.
    fixtures::write_text_file(path, std::string(good_size, 'x'));
    const auto broken_time = std::filesystem::last_write_time(path);

    camera_profile_cache cache;
    const auto broken = find(cache, path, camera_space(), nullptr, dir / "cache");
    EXPECT_FALSE(broken.profile);
    EXPECT_NE(broken.failure.find("could not be parsed"), std::string::npos) << broken.failure;

    // The good file back with the broken one's size and time: nothing tells that it changed.
    fixtures::write_text_file(path, std::string(good.begin(), good.end()));
    // Writing the file has moved its time, so the time is put back. Size and time now match those
    // of the failed load, and the cache keeps its verdict although the content is good.
    std::filesystem::last_write_time(path, broken_time);
    const auto unchanged = find(cache, path, camera_space(), nullptr, dir / "cache");
    EXPECT_FALSE(unchanged.profile);
    EXPECT_EQ(unchanged.failure, "");

    // The time alone changes here, and that is enough for a new attempt. A whole second is used so
    // that file systems with coarse time stamps register it too.
    std::filesystem::last_write_time(path, broken_time + std::chrono::seconds(1));
    EXPECT_TRUE(find(cache, path, camera_space(), nullptr, dir / "cache").profile);
}

TEST_F(CameraProfileTest, AnImageThatDoesNotDecodeIsReportedAndTriedAgainWhenItChanges) {
    const std::string path = dir / "undecodable.clut";
    // The payload is enciphered with the right key but is not an image, so the load gets through
    // reading the file and fails later than with the broken file of the test above.
    fixtures::write_camera_lut(path, fixtures::sample_payload(300, 7), Defaults::key);
    camera_profile_cache cache;
    // With a cache folder the reader keeps a plain copy of what it read: the retry must not trust it.
    const auto failed = find(cache, path, camera_space(), nullptr, dir / "cache");
    EXPECT_FALSE(failed.profile);
    EXPECT_NE(failed.failure, "");
    EXPECT_EQ(cache.size(), 0u);

    fixtures::write_camera_lut(path, fixtures::square_lut_png(4, fixtures::inverted_colour), Defaults::key);
    const auto found = find(cache, path, camera_space(), nullptr, dir / "cache");
    ASSERT_TRUE(found.profile && found.profile->get());
    // Four tiles a side make 4 x 4 = 16 slices, hence a table of 16 entries along an axis. The
    // size also shows that the table comes from the new file.
    EXPECT_EQ(found.profile->get()->get_lut_size(), 16u);
}

TEST_F(CameraProfileTest, AFailureIsLeftForTheLookUpThatReportsIt) {
    camera_profile_cache cache;
    const std::string path = dir / "missing.clut";
    // The quiet look-up fails like any other but must not use up the single report: the next
    // reporting look-up still gets the message, and the one after it gets none.
    auto quiet = cache.find(q(), path, "", Defaults::key, camera_space(), TSLN_NoTransform, false, kLibrary);
    EXPECT_FALSE(quiet.profile);
    EXPECT_EQ(quiet.failure, "");
    EXPECT_NE(find(cache, path).failure, "");
    EXPECT_EQ(find(cache, path).failure, "");
}

// The file a look-up loads from is a pipe that nobody writes yet: the load waits, and other
// look-ups must not wait with it.
TEST_F(CameraProfileTest, ALoadDoesNotHoldOtherLookUps) {
    const std::string loaded = write_lut("identity", fixtures::identity_colour);
    const std::string other = write_lut("inverting", fixtures::inverted_colour);
    const std::string pipe = dir / "pipe.clut";
    // Opening a pipe for reading blocks until someone opens it for writing, which gives a load
    // that lasts as long as the test wants, without timing guesses.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    camera_profile_cache cache;
    ASSERT_TRUE(find(cache, loaded).profile);

    // The lambdas capture the cache and the paths by reference. A future from std::async waits for
    // its thread when destroyed, and these are declared after what they use, so the threads end
    // before those locals do.
    auto waiting = std::async(std::launch::async, [&] { return find(cache, pipe).profile; });
    // The entry is visible in the cache before its load is done. Waiting for it makes sure that
    // the slow look-up is under way before the others start.
    const auto pipe_key = camera_profile_cache::get_key(q(), pipe, "", camera_space(), TSLN_NoTransform);
    while (!cache.contains(pipe_key)) std::this_thread::yield();

    auto others = std::async(std::launch::async, [&] {
        // Covers both kinds of look-up: `loaded` is in the cache already, while `other` needs a
        // load of its own during the waiting one.
        return find(cache, loaded).profile != nullptr && find(cache, other).profile != nullptr;
    });
    // Runs on another thread with a time limit, so that a cache which does hold them fails the
    // test instead of hanging it.
    const bool served = others.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(served);
    // A zero wait just asks for the state. The pipe's load must still be pending, or the others
    // might have been served after it and not alongside it.
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // Let the waiting load go: a pipe is not a LUT file.
    const int writer = ::open(pipe.c_str(), O_WRONLY);
    // Opening for writing waits in turn for a reader, so the two sides meet here. Closing without
    // writing gives the reader an end of file, and its load fails with no profile.
    ASSERT_GE(writer, 0);
    ::close(writer);
    EXPECT_FALSE(waiting.get());
    // If the time ran out, the failure is on record already and the result would add nothing.
    if (served) {
        EXPECT_TRUE(others.get());
    }
}

TEST_F(CameraProfileTest, WithoutAFileThePassCopiesThePicture) {
    // The file is called "identity" but holds the inverting table, so a profile that was still
    // applied would visibly change the picture.
    write_lut("identity", fixtures::inverted_colour);
    State chosen = camera_state("identity");
    State none = chosen;
    none.input.camera.profile = State::CLutFile();
    // A profile the camera store does not know keeps its id and loses its file.
    State unknown = chosen;
    unknown.input.camera.profile.set_id("unknown");
    unknown.input.camera.profile.drop_file();

    const std::vector<float> picture = unit_picture();
    // Starts from a loaded profile, so the first update has to let go of a table in use and not
    // merely leave an empty one empty.
    CameraProfileKernel pass(q(), chosen, nullptr, nullptr, false, kLibrary);
    ASSERT_TRUE(pass.get_profile());
    for (const State* s : {&none, &unknown}) {
        pass.update_state(*s);
        EXPECT_FALSE(pass.get_profile());
        // Having no file is a valid state and not a failed load, so the host is told nothing.
        EXPECT_EQ(pass.take_warning(), "");
        auto source = frame(picture);
        auto destination = frame(std::vector<float>(picture.size(), 0.0f));
        pass.process(source, destination);
        // Compared exactly, with no threshold: without a table the pass has to be a true copy,
        // both into another texture and in place.
        EXPECT_EQ(contents(destination), picture);
        pass.process(source, source);
        EXPECT_EQ(contents(source), picture);
    }
}

TEST_F(CameraProfileTest, TheHostIsWarnedOnceOfAProfileInUseThatCannotBeLoaded) {
    const State missing = camera_state("missing");
    // Built but not yet in use: nothing to say.
    CameraProfileKernel pass(q(), missing, nullptr, nullptr, false, kLibrary);
    EXPECT_EQ(pass.take_warning(), "");
    // The same state again, yet this time the failure is reported. The constructor's quiet attempt
    // must therefore have left the message unclaimed.
    pass.update_state(missing);
    const std::string warning = pass.take_warning();
    EXPECT_NE(warning.find("Camera profile \"missing\" could not be loaded"), std::string::npos) << warning;
    EXPECT_NE(warning.find("missing.clut"), std::string::npos) << warning;
    // rfind at position 0 tests that the text begins with the prefix; the search from position 1
    // on the next line makes sure that it was not added twice on the way.
    EXPECT_EQ(warning.rfind("Tamsolen error: ", 0), 0u) << warning;
    EXPECT_EQ(warning.find("Tamsolen error: ", 1), std::string::npos) << warning;
    EXPECT_EQ(pass.take_warning(), "");

    // The next frame's chain has nothing new to say.
    processor::Film film(q(), missing, false, nullptr, nullptr, {}, false, kLibrary);
    EXPECT_TRUE(film.take_warnings().empty());
}

TEST_F(CameraProfileTest, TheChainAppliesTheProfileOnlyToACameraInput) {
    write_lut("inverting", fixtures::inverted_colour);
    State s = camera_state("inverting");
    s.input.enabled = true;
    // The grain, on by default, would cover the profile's exact values.
    s.grain.enabled = false;
    processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    const processor::Base& base = *film.base;
    ASSERT_TRUE(base.camera_profile_kernel);
    EXPECT_TRUE(base.is_enable(base.camera_profile_kernel));

    const std::vector<float> picture = unit_picture();
    // Takes fresh textures for each run, so a result cannot be left over from the run before.
    auto run = [&] {
        auto source = frame(picture);
        auto destination = frame(std::vector<float>(picture.size(), 0.0f));
        film.set_source(source);
        film.set_destination(destination);
        film.process();
        return contents(destination);
    };
    // The inverting map also shows that the pass runs once: applied twice, it would give the
    // picture back.
    EXPECT_LE(worst_difference(run(), mapped(picture, fixtures::inverted_colour)), kSixteenBitStep);

    // Another space or camera profiles off: the pass is neither updated nor run.
    State other = s;
    other.input.space = _TSLN_StreamSpace_{};
    other.input.camera.profile = State::CLutFile();
    film.update_state(other);
    EXPECT_FALSE(base.is_enable(base.camera_profile_kernel));
    // The pass still holds the earlier state, which shows that the chain skipped the update and
    // did not just switch the pass off afterwards.
    EXPECT_EQ(base.camera_profile_kernel->get_state().input.camera.profile.id, "inverting");
    EXPECT_LE(worst_difference(run(), picture), kSixteenBitStep);
    // Built from the first state, so the space and the profile are right and the switch alone
    // turns the pass off. The exposure pass stays on, as the switch does not govern it.
    State off = s;
    off.input.camera.enabled = false;
    film.update_state(off);
    EXPECT_FALSE(base.is_enable(base.camera_profile_kernel));
    EXPECT_TRUE(base.is_enable(base.camera_exposure_kernel));
}

TEST_F(CameraProfileTest, BuildingThePassLoadsItsProfileEvenWhileItIsOff) {
    const std::string path = write_lut("identity", fixtures::identity_colour);
    State s = camera_state("identity");
    s.input.camera.enabled = false;
    processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    EXPECT_FALSE(film.base->is_enable(film.base->camera_profile_kernel));
    // The pass loads through the process-wide cache, so the entry can be looked for there. The key
    // matches because storage folder and relative path join to the path that write_lut returned,
    // and because the cache folder set by camera_state is no part of it.
    EXPECT_TRUE(SimpleSingleton<camera_profile_cache>::Instance().contains(
        camera_profile_cache::get_key(q(), path, "", camera_space(), TSLN_NoTransform)));
    // The camera pass follows the exposure compensation in the look.
    EXPECT_LT(film.base->get_index_of(film.base->camera_exposure_kernel),
              film.base->get_index_of(film.base->camera_profile_kernel));
}

}  // namespace
