// The film and print profile passes, their LUT cache and the film rows of the chain, on film LUT
// files enciphered with the build's key.
#include "processing/passes/film_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "gpu/passes/pass_kernel.h"
#include "lut_files.h"
#include "lut_images.h"
#include "processing/film.h"
#include "processing/passes/film_profile_cache.h"
#include "state/defaults.h"
#include "state/settings.h"
#include "tests/foundation/test_dir.h"
#include "tests/processing/picture.h"

using namespace tamsolen;
using namespace tamsolen::test;
using fixtures::Colour;
using fixtures::ColourMap;
using Args = tsln::kl::args::FilmProfile;

namespace {

// The rounding of a 16-bit float frame below 1: half its step there.
constexpr float kHalfFrameRounding = 1.0f / 2048.0f;

// Stands in for the encoder a pass binds its arguments to: textures and raw bytes are kept by
// argument index and no GPU work is run, so a test can call setup() and read back what was bound.
// Memory buffers are accepted and dropped.
class RecordingEncoder : public CommandEncoder {
  public:
    size_t get_block_max_size() const override { return 1024; }
    void set(const std::shared_ptr<TextureHolder>& texture, int index) override { textures[index] = texture; }
    void set(const std::shared_ptr<MemoryHolder>&, int) override {}
    void set(const void* data, size_t length, int index) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        // The bytes are copied because the caller hands over a bare pointer, which may point at a
        // local that is gone by the time at() reads it. Binding the same index again replaces the
        // earlier bytes.
        bytes[index].assign(p, p + length);
    }
    using CommandEncoder::set;

    // Reads a bound value back as the argument's declared type. An index that was never bound
    // makes bytes.at() throw, which fails the test. A wrong size fails the expectation, and the
    // copy is then limited to the shorter length, so the rest of v stays zero.
    template <class T>
    T at(tsln::kl::ValueArgument<T> argument) const {
        T v{};
        const auto& b = bytes.at(int(argument.index));
        EXPECT_EQ(b.size(), sizeof v);
        std::memcpy(&v, b.data(), std::min(b.size(), sizeof v));
        return v;
    }

    // A count of 0 for an index here means the pass left that texture slot unbound.
    std::map<int, std::shared_ptr<TextureHolder>> textures;
    std::map<int, std::vector<std::uint8_t>> bytes;
};

// Ramps of every hue and level inside the tables' domain.
std::vector<float> unit_picture() {
    std::vector<float> v;
    v.reserve(kWidth * kHeight * 4);
    for (size_t y = 0; y < kHeight; ++y)
        for (size_t x = 0; x < kWidth; ++x) {
            // Red rises with x, green with y, and blue falls with x while it grows with y, so the
            // corners are far apart: the first pixel is (0, 0, 0.2) and the last is (1, 1, 0).
            // Alpha runs from 0.25 to 0.75 instead of staying at 1, so a pass that overwrites it
            // is noticed.
            const float u = float(x) / float(kWidth - 1), w = float(y) / float(kHeight - 1);
            v.insert(v.end(), {u, w, (1.0f - u) * (0.2f + 0.8f * w), 0.25f + 0.5f * u});
        }
    return v;
}

// The CPU's answer to what a pass should print: the map is applied to the three colours of each
// pixel and alpha is carried over untouched, so a comparison against it checks alpha too.
std::vector<float> mapped(const std::vector<float>& picture, const ColourMap& map) {
    std::vector<float> v = picture;
    for (size_t i = 0; i < v.size(); i += 4) {
        const Colour c = map({v[i], v[i + 1], v[i + 2]});
        for (size_t k = 0; k < 3; ++k) v[i + k] = c[k];
    }
    return v;
}

float worst_difference(const std::vector<float>& out, const std::vector<float>& expected) {
    // A size mismatch counts as an infinite difference, which fails any EXPECT_LE against a finite
    // threshold and keeps the loop from reading past the shorter vector.
    if (out.size() != expected.size()) return std::numeric_limits<float>::infinity();
    float worst = 0;
    for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - expected[i]));
    return worst;
}

// Does not commute with inversion, which makes it useful for testing order: 0.2 inverted then
// halved is 0.4, while halved then inverted it is 0.9.
Colour halved(const Colour& c) {
    return {0.5f * c[0], 0.5f * c[1], 0.5f * c[2]};
}
// A paper whose base shows a tenth grey and whose deepest black is a tenth short of white.
Colour paper(const Colour& c) {
    return {0.1f + 0.8f * c[0], 0.1f + 0.8f * c[1], 0.1f + 0.8f * c[2]};
}

// Writes film LUT files into a temporary folder and builds states that point at them, so the
// passes go through their real path of file, cache and profile. write_lut() makes the file and
// reference() names it. They are separate so that a test can refer to a file that is missing or
// broken.
struct FilmProfileTest : PictureFixture {
    tamsolen::testing::TempDir dir;

    // A ".mlut" file in the test folder with one LUT per map; its path.
    std::string write_lut(const std::string& name, const std::vector<ColourMap>& maps,
                          unsigned tiles = 4) const {
        // One image per map, in the order given, which is also the order the stages are applied
        // in. The default of 4 tiles a side gives 16 tiles, hence a LUT of size 16. Writing a name
        // again replaces the file at the same path.
        std::vector<std::vector<std::uint8_t>> images;
        for (const ColourMap& map : maps) images.push_back(fixtures::square_lut_png(tiles, map));
        const std::string path = dir / (name + ".mlut");
        fixtures::write_film_lut(path, images, Defaults::key);
        return path;
    }
    // Points at the place where write_lut() puts a file of this name. is_exist is set by hand and
    // nothing here looks at the disk, so a reference to a file that was never written still makes
    // the pass try to load it.
    State::CLutFile reference(const std::string& name) const {
        State::CLutFile file;
        file.set(name, "/" + name + ".mlut");
        file.set_storage_dir(dir.path().string());
        file.set_cache_dir(dir / "cache");
        file.is_exist = true;
        return file;
    }
    // The film profile and the print medium both the file `name`, everything else at its default.
    State film_state(const std::string& name) const {
        // Both records share one file on purpose: the same state can drive the film pass and the
        // print pass, and the cache test relies on them asking for the same profile.
        State s;
        s.film.profile = reference(name);
        s.print.print_media.profile = reference(name);
        return s;
    }
    // The destination starts at zero and is a texture of its own, so a pass that writes nothing
    // gives black and cannot be mistaken for one that copies the picture.
    std::vector<float> run(FilmBaseProfileKernel& pass, const std::vector<float>& picture) const {
        auto source = frame(picture);
        auto destination = frame(std::vector<float>(picture.size(), 0.0f));
        pass.process(source, destination);
        return contents(destination);
    }
    // Asks a given cache directly, without a pass. All arguments but the path are fixed, so two
    // calls with one path ask for the same entry.
    film_profile_cache::Lookup find(const film_profile_cache& cache, const std::string& path) const {
        return cache.find(q(), path, "", Defaults::key, _TSLN_StreamSpace_{}, TSLN_NoTransform, true,
                          kLibrary);
    }
};

// One row of the stage test: the LUTs to write in file order, the colour map the whole pass should
// amount to, and an edit of the film record. The edit is a plain function pointer, so the lambdas
// in the table cannot capture.
struct StageCase {
    const char* name;
    std::vector<ColourMap> luts;
    ColourMap expected;
    void (*change)(State::FilmProfile&);
};

// The stage cases need this because unit_picture() reaches 1, where compression would pull the
// highlights below the level that the plain colour maps predict.
void compression_off(State::FilmProfile& r) {
    r.compression_enabled = false;
}

TEST_F(FilmProfileTest, TheStagesReachEveryTexel) {
    const StageCase cases[] = {
        {"identity", {fixtures::identity_colour}, fixtures::identity_colour, compression_off},
        {"inverting", {fixtures::inverted_colour}, fixtures::inverted_colour, compression_off},
        // The file's LUTs apply in its order: halved after inverted, not the other way round.
        {"inverted then halved",
         {fixtures::inverted_colour, halved},
         [](const Colour& c) { return halved(fixtures::inverted_colour(c)); },
         compression_off},
        {"three stages",
         {fixtures::inverted_colour, halved, fixtures::inverted_colour},
         [](const Colour& c) { return fixtures::inverted_colour(halved(fixtures::inverted_colour(c))); },
         compression_off},
        // The impact mixes the look with the input.
        {"half impact",
         {fixtures::inverted_colour},
         [](const Colour&) {
             // Half of the input plus half of its inverse is 0.5 whatever the input: 0.2 gives
             // (0.2 + 0.8) / 2. A wrong mixing weight would leave a trace of the ramps.
             return Colour{0.5f, 0.5f, 0.5f};
         },
         [](State::FilmProfile& r) {
             compression_off(r);
             r.profile_impact.value = 50;
         }},
        {"no impact",
         {fixtures::inverted_colour},
         fixtures::identity_colour,
         [](State::FilmProfile& r) {
             // The LUT inverts, so an identity result can only come from the impact of 0 and not
             // from a harmless table.
             compression_off(r);
             r.profile_impact.value = 0;
         }},
        // Paper compensation stretches the stock's own black and white back to 0 and 1.
        {"paper compensated",
         {paper},
         fixtures::identity_colour,
         [](State::FilmProfile& r) {
             // The paper map prints 0 as 0.1 and 1 as 0.9, and compensation undoes that range:
             // 0.25 prints as 0.3, and (0.3 - 0.1) / 0.8 is 0.25 again. The next case runs the
             // same LUT without it and keeps the paper's greys.
             compression_off(r);
             r.compensate_paper = true;
         }},
        {"paper as it is", {paper}, paper, compression_off},
    };
    const std::vector<float> picture = unit_picture();
    for (const StageCase& c : cases) {
        write_lut("stages", c.luts);
        // Every case rewrites the same path, so the shared cache has to forget the profile of the
        // case before, or the pass could be given the old LUTs.
        SimpleSingleton<film_profile_cache>::Instance().invalidate();
        for (TextureDesc::PixelFormat format : {TextureDesc::rgba32float, TextureDesc::rgba16float})
            for (bool in_place : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (format == TextureDesc::rgba16float ? " half" : " float") +
                             (in_place ? " in place" : " into another texture"));
                State s = film_state("stages");
                c.change(s.film);
                FilmProfileKernel pass(q(), s, nullptr, nullptr, false, kLibrary);
                // A pass without a profile copies the picture, so the cases that expect the
                // identity would pass without any LUT. This stops the test before that can happen.
                ASSERT_TRUE(pass.get_profile());
                auto source = frame_of(picture, format);
                // In place, source and destination are the same texture, so the pass reads and
                // writes one image. The other runs start from a zeroed texture.
                auto destination =
                    in_place ? source : frame_of(std::vector<float>(picture.size(), 0.0f), format);
                pass.process(source, destination);
                const std::vector<float> out = floats_of(destination);
                // Each stage reads 16-bit levels; a half frame rounds as well.
                const float threshold = (format == TextureDesc::rgba16float ? kHalfFrameRounding : 0.0f) +
                                        float(c.luts.size()) * 2.0f * kSixteenBitStep;
                // The tolerance grows with the number of LUTs because each stage rounds again: two
                // steps of a 16-bit level for one LUT, six for three, plus the frame's own
                // rounding when it holds half floats.
                EXPECT_LE(worst_difference(out, mapped(picture, c.expected)), threshold);
                for (size_t i = 3; i < out.size(); i += 4) ASSERT_NEAR(out[i], picture[i], threshold) << i;
            }
    }
}

TEST_F(FilmProfileTest, AnIdentityProfileLeavesThePictureAsItIs) {
    write_lut("identity", {fixtures::identity_colour});
    const std::vector<float> picture = unit_picture();
    // The print medium is never compressed, whatever its record says.
    State s = film_state("identity");
    // unit_picture() contains channels at 1, which compression would bring below 1, far beyond the
    // single step allowed here. The comparison would therefore show it if the print pass obeyed
    // this flag.
    s.print.print_media.compression_enabled = true;
    FilmPrintProfileKernel print(q(), s, nullptr, nullptr, false, kLibrary);
    EXPECT_LE(worst_difference(run(print, picture), picture), kSixteenBitStep);
    // The film's compression leaves what lies below its knee alone.
    FilmProfileKernel film(q(), s, nullptr, nullptr, false, kLibrary);
    const std::vector<float> dark = grey_card(0.5f);
    EXPECT_LE(worst_difference(run(film, dark), dark), kSixteenBitStep);
}

TEST_F(FilmProfileTest, CompressionRollsHighlightsIntoTheTablesKeepingTheirHue) {
    write_lut("identity", {fixtures::identity_colour});
    const std::vector<float> picture = test_picture();  // highlights up to 1.25
    State s = film_state("identity");
    FilmProfileKernel pass(q(), s, nullptr, nullptr, false, kLibrary);
    const std::vector<float> compressed = run(pass, picture);
    s.film.compression_enabled = false;
    // The same pass is reused, so this also checks that update_state() takes up the new
    // compression flag without the pass being rebuilt.
    pass.update_state(s);
    const std::vector<float> clipped = run(pass, picture);

    size_t clipped_whites = 0;
    for (size_t i = 0; i < picture.size(); i += 4) {
        const float top = std::max({picture[i], picture[i + 1], picture[i + 2]});
        // Every pixel must end below 1 on its brightest channel, including those that start at
        // 1.25.
        const float out_top = std::max({compressed[i], compressed[i + 1], compressed[i + 2]});
        ASSERT_LT(out_top, 1.0f) << i;
        if (top > 0.85f) {
            // The hue: each channel keeps its share of the brightest.
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(compressed[i + k] / out_top, picture[i + k] / top, 1e-3f) << i << ' ' << k;
        }
        // Counts the pixels whose brightest channel is over 1 and whose red lands on the table's
        // edge. One is enough: it shows that the picture does hold levels the compression had to
        // bring in.
        if (top > 1.0f) clipped_whites += clipped[i] >= 1.0f - kSixteenBitStep;
    }
    // Without compression the highlights meet the tables' edge.
    EXPECT_GT(clipped_whites, 0u);
}

TEST_F(FilmProfileTest, PushAndPullShiftTheExposureAndTheContrast) {
    write_lut("identity", {fixtures::identity_colour});
    State s = film_state("identity");
    s.film.compression_enabled = false;
    FilmProfileKernel pass(q(), s, nullptr, nullptr, false, kLibrary);
    // Colours are cut to at most 0.25, which leaves room for a fourfold rise before the table's
    // edge at 1. Without that room a push would clip, and the growth in mean and contrast would be
    // understated.
    std::vector<float> shadows = unit_picture();
    for (size_t i = 0; i < shadows.size(); ++i)
        if (i % 4 != 3) shadows[i] *= 0.25f;
    // The unshifted picture is the baseline, so the checks below are ratios to it and do not
    // depend on the picture's absolute level.
    const Measures even = measure(run(pass, shadows));
    s.film.iso_index = 1;
    pass.update_state(s);
    const Measures pushed = measure(run(pass, shadows));
    s.film.iso_index = -1;
    pass.update_state(s);
    const Measures pulled = measure(run(pass, shadows));
    EXPECT_GT(pushed.mean, even.mean * 1.5);
    EXPECT_LT(pulled.mean, even.mean * 0.75);
    EXPECT_GT(pushed.contrast, even.contrast * 1.5);
    EXPECT_LT(pulled.contrast, even.contrast * 0.75);
    // Black stays black.
    s.film.iso_index = 1.5f;
    pass.update_state(s);
    // Compared exactly, with no tolerance: a push that added even a small lift to black would fail
    // here.
    EXPECT_EQ(run(pass, grey_card(0.0f)), grey_card(0.0f));
}

TEST_F(FilmProfileTest, ThePassBindsTheRecordsValues) {
    write_lut("two", {fixtures::identity_colour, fixtures::inverted_colour});
    struct BindCase {
        const char* name;
        float iso;
        bool print;
        float iso_weight;
        bool compression;
    };
    // The weights fit exp(-index): index 0 gives 1 and index 0.5 gives 0.60653. The film and print
    // rows differ only in the compression that is bound.
    const BindCase cases[] = {
        {"film at ISO index 0", 0.0f, false, 1.0f, true},
        {"film at ISO index 0.5", 0.5f, false, 0.60653f, true},
        {"print at ISO index 0", 0.0f, true, 1.0f, false},
        {"print at ISO index 0.5", 0.5f, true, 0.60653f, false},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.name);
        State s = film_state("two");
        s.film.iso_index = s.print.print_media.iso_index = c.iso;
        // Compression is switched on in both records, so the false expected for the print has to
        // come from the print pass itself.
        s.film.compression_enabled = s.print.print_media.compression_enabled = true;
        s.film.compression_impact.value = s.print.print_media.compression_impact.value = 40;
        std::unique_ptr<FilmBaseProfileKernel> pass;
        if (c.print)
            pass = std::make_unique<FilmPrintProfileKernel>(q(), s, nullptr, nullptr, false, kLibrary);
        else
            pass = std::make_unique<FilmProfileKernel>(q(), s, nullptr, nullptr, false, kLibrary);
        // setup() only binds arguments, so the values can be checked without rendering. The impact
        // of 40 set above arrives as the fraction 0.4.
        RecordingEncoder encoder;
        pass->setup(encoder);
        // Two LUTs: the first two indexes, not the third.
        EXPECT_EQ(encoder.textures.count(int(Args::first_lut.index)), 1u);
        EXPECT_EQ(encoder.textures.count(int(Args::second_lut.index)), 1u);
        EXPECT_EQ(encoder.textures.count(int(Args::third_lut.index)), 0u);
        EXPECT_EQ(encoder.at(Args::iso_index), c.iso);
        EXPECT_NEAR(encoder.at(Args::iso_weight), c.iso_weight, 1e-5f);
        EXPECT_EQ(encoder.at(Args::compression_enabled), c.compression);
        EXPECT_FLOAT_EQ(encoder.at(Args::compression_impact), 0.4f);
        EXPECT_FLOAT_EQ(encoder.at(Args::profile_impact), 1.0f);
        EXPECT_FALSE(encoder.at(Args::compensate_paper));
    }
}

TEST_F(FilmProfileTest, FilmAndPrintOnOneFileShareOneProfile) {
    const std::string path = write_lut("shared", {fixtures::identity_colour});
    const State s = film_state("shared");
    film_profile_cache& cache = SimpleSingleton<film_profile_cache>::Instance();
    // Emptied first so that the sizes below count only this test's profiles; the cache is shared
    // by the whole process.
    cache.invalidate();
    FilmProfileKernel film(q(), s, nullptr, nullptr, false, kLibrary);
    FilmPrintProfileKernel print(q(), s, nullptr, nullptr, false, kLibrary);
    ASSERT_TRUE(film.get_profile());
    EXPECT_EQ(film.get_profile(), print.get_profile());
    EXPECT_EQ(cache.size(), 1u);
    // The key is made of the queue, the path, the colour space and the transform. The film and
    // print passes agree on all of them here, which is why they get the same profile object.
    EXPECT_TRUE(cache.contains(film_profile_cache::get_key(q(), path, "", s.input.space, TSLN_NoTransform)));
    // Another queue is another profile.
    mtl::Ref<mtl::CommandQueue> other_queue = mtl::adopt(device->newCommandQueue());
    // Same file and state but a different queue, so the key differs and a second profile is built.
    // The first one stays, which brings the size to 2.
    FilmProfileKernel elsewhere(other_queue.get(), s, nullptr, nullptr, false, kLibrary);
    EXPECT_NE(elsewhere.get_profile(), film.get_profile());
    EXPECT_EQ(cache.size(), 2u);
}

// One way for a file to be unusable, and the text its warning has to contain. An empty reason is
// found in any string, so that case checks only the general part of the message.
struct FailureCase {
    const char* name;
    void (*write)(const std::string& path);
    const char* reason;
};

TEST_F(FilmProfileTest, AFileThatCannotBeLoadedIsReportedOnceAndCopies) {
    const FailureCase cases[] = {
        {"missing", [](const std::string&) {}, "could not be opened or found"},
        {"without a LUT image",
         [](const std::string& path) { fixtures::write_film_lut(path, {}, Defaults::key); },
         "holds no LUT image"},
        {"with a broken second image",
         [](const std::string& path) {
             // The first image is valid, so this checks that one bad image rejects the whole file:
             // the pass gets no profile, not one with only its first stage.
             fixtures::write_film_lut(
                 path,
                 {fixtures::square_lut_png(4, fixtures::inverted_colour), fixtures::sample_payload(300, 7)},
                 Defaults::key);
         },
         ""},
    };
    const std::vector<float> picture = unit_picture();
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index in the table makes the name unique (failing-0, failing-1, failing-2),
        // so a failure already reported for one case cannot silence the warning of the next.
        const std::string name = std::string("failing-") + std::to_string(&c - cases);
        c.write(dir / (name + ".mlut"));
        const State s = film_state(name);
        film_profile_cache& cache = SimpleSingleton<film_profile_cache>::Instance();
        // Other tests may have left profiles in the shared cache, so the test compares with the
        // size beforehand and not with 0. A failed load must not add an entry.
        const size_t held = cache.size();
        FilmProfileKernel pass(q(), s, nullptr, nullptr, false, kLibrary);
        EXPECT_EQ(pass.take_warning(), "");  // built, not yet in use
        pass.update_state(s);
        // The constructor already tried the file, but the warning is held back until
        // update_state() puts the pass to use. Taking it also clears it, as the later check for an
        // empty string shows.
        const std::string warning = pass.take_warning();
        EXPECT_NE(warning.find("Film profile \"" + name + "\" could not be loaded"), std::string::npos)
            << warning;
        EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
        // Together these two checks require the prefix exactly once: at the very start, and
        // nowhere after it.
        EXPECT_EQ(warning.rfind("Tamsolen error: ", 0), 0u) << warning;
        EXPECT_EQ(warning.find("Tamsolen error: ", 1), std::string::npos) << warning;
        EXPECT_FALSE(pass.get_profile());
        EXPECT_EQ(cache.size(), held);
        EXPECT_EQ(run(pass, picture), picture);
        // Later frames are told nothing more.
        pass.update_state(s);
        EXPECT_EQ(pass.take_warning(), "");
        // A whole chain built on the same broken file stays silent as well: the failure has been
        // reported once, and a new pass does not repeat it.
        processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
        EXPECT_TRUE(film.take_warnings().empty());
    }
}

TEST_F(FilmProfileTest, AFailedFileIsPickedUpOnceItHasChanged) {
    // A cache of its own, not the shared one, so the reports and the size seen here come from
    // these lookups alone.
    film_profile_cache cache;
    const std::string path = dir / "late.mlut";
    fixtures::write_film_lut(path, {}, Defaults::key);
    EXPECT_NE(find(cache, path).failure, "");
    // The file is still broken, but an unchanged failure is reported only the first time. An empty
    // failure therefore does not mean that a profile was found.
    EXPECT_EQ(find(cache, path).failure, "");
    EXPECT_EQ(cache.size(), 0u);
    std::filesystem::remove(path);
    write_lut("late", {fixtures::inverted_colour, fixtures::identity_colour});
    const auto found = find(cache, path);
    ASSERT_TRUE(found.profile);
    EXPECT_TRUE(found.profile->get(FilmProfile::first) && found.profile->get(FilmProfile::second));
    EXPECT_FALSE(found.profile->get(FilmProfile::third));
    // Four tiles by four, the default of write_lut(), make 16 slices and so a LUT of size 16.
    EXPECT_EQ(found.profile->get(FilmProfile::first)->get_lut_size(), 16u);
}

TEST_F(FilmProfileTest, AProfileWithoutAFileCopiesThePicture) {
    write_lut("inverting", {fixtures::inverted_colour});
    const State chosen = film_state("inverting");
    State none = chosen;
    none.film.profile = State::CLutFile();
    // An id the film store does not know keeps the id and loses the file.
    State unknown = chosen;
    unknown.film.profile.set_id("unknown");
    unknown.film.profile.drop_file();
    const std::vector<float> picture = unit_picture();
    // The pass starts with the inverting profile loaded. If update_state() kept it for a state
    // without a file, the picture would come out inverted and not as a copy.
    FilmProfileKernel pass(q(), chosen, nullptr, nullptr, false, kLibrary);
    ASSERT_TRUE(pass.get_profile());
    for (const State* s : {&none, &unknown}) {
        pass.update_state(*s);
        EXPECT_FALSE(pass.get_profile());
        EXPECT_EQ(pass.take_warning(), "");
        EXPECT_EQ(run(pass, picture), picture);
    }
    // A print the print list does not list keeps the file of the print before it: not applied.
    State unlisted = chosen;
    // Only the id and the flag change; the path still leads to the inverting LUT, which could be
    // loaded. The exact copy below shows that it is not used.
    unlisted.print.print_media.profile.id = "kodak:gone";
    unlisted.print.print_media.profile.is_exist = false;
    FilmPrintProfileKernel print(q(), unlisted, nullptr, nullptr, false, kLibrary);
    EXPECT_FALSE(print.get_profile());
    EXPECT_EQ(run(print, picture), picture);
}

TEST_F(FilmProfileTest, TheNormalisationKeepsThePictureInTheTablesDomain) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Four pixels, one rule each. Negative and NaN channels become 0. A pixel whose brightest
    // channel is over 1 is divided by it, so (2, 1, 0.5) becomes (1, 0.5, 0.25). One already
    // inside 0 to 1 is left alone. Infinity is treated as the largest float and then divided by
    // itself to give 1. Alpha is never changed.
    const std::vector<float> picture = {-0.5f, 0.25f, nan,  0.5f, 2.0f, 1.0f, 0.5f, 1.0f,
                                        0.2f,  0.4f,  0.6f, 0.7f, inf,  0.5f, 0.0f, 1.0f};
    struct NormaliseCase {
        bool flag;
        std::vector<float> expected;
    };
    const float largest = std::numeric_limits<float>::max();
    const NormaliseCase cases[] = {
        {false, picture},
        {true,
         {0.0f, 0.25f, 0.0f, 0.5f, 1.0f, 0.5f, 0.25f, 1.0f, 0.2f, 0.4f, 0.6f, 0.7f, 1.0f, 0.5f / largest,
          0.0f, 1.0f}},
    };
    for (const NormaliseCase& c : cases) {
        for (bool in_place : {true, false}) {
            SCOPED_TRACE(std::string(c.flag ? "normalised" : "as it is") + (in_place ? " in place" : ""));
            auto source = frame(picture, 4, 1);
            auto destination = in_place ? source : frame(std::vector<float>(picture.size(), 0.0f), 4, 1);
            FilmNormalizeKernel pass(q(), nullptr, nullptr, c.flag, false, kLibrary);
            pass.process(source, destination);
            const std::vector<float> out = contents(destination);
            // With the flag off the expected picture still holds a NaN, which equals nothing, not
            // even itself, so it needs a check of its own.
            for (size_t i = 0; i < out.size(); ++i)
                if (std::isnan(c.expected[i]))
                    EXPECT_TRUE(std::isnan(out[i])) << i;
                else
                    EXPECT_FLOAT_EQ(out[i], c.expected[i]) << i;
        }
    }
}

// The film rows of the chain: which of its passes run, in which order.
struct ChainCase {
    // One state of the film page and the passes it should run. print_file says whether the print's
    // file exists, and normalize is the flag on the film's profile.
    const char* name;
    bool film_on, print_on;
    const char* print_id;
    bool normalize, print_file, cineon;
    std::vector<const char*> running;  // in order
};

TEST_F(FilmProfileTest, TheChainRunsTheFilmRowsAsTheStateSays) {
    // The id of the straight print, which runs no print profile. The normalise flag does not
    // decide alone: with it off, the film still normalises for a straight print but not for the
    // print with a file, and with it on, nothing runs when the film is off and the print is
    // straight.
    const char* line = Settings::Main::Print::line_id;
    const ChainCase cases[] = {
        {"film on, straight print", true, true, line, false, false, false, {"normalise", "film"}},
        {"film off, straight print", false, true, line, true, false, false, {}},
        {"film on, print normalising",
         true,
         true,
         "kodak:2383",
         true,
         true,
         false,
         {"normalise", "film", "print"}},
        {"film on, print not normalising", true, true, "kodak:2383", false, true, false, {"film", "print"}},
        {"film off, print normalising", false, true, "kodak:2383", true, true, false, {"normalise", "print"}},
        {"film off, print off", false, false, "kodak:2383", true, true, false, {}},
        {"film on, print off", true, false, "kodak:2383", true, true, false, {"normalise", "film"}},
        {"print without a file",
         true,
         true,
         "kodak:endura-glossy:paper",
         true,
         false,
         false,
         {"normalise", "film"}},
        {"Cineon print", false, true, "cineon:film-log", true, false, true, {"normalise", "cineon"}},
    };
    write_lut("film", {fixtures::identity_colour});
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        State s = film_state("film");
        s.film.enabled = c.film_on;
        s.print.enabled = c.print_on;
        // Without this the chain might not hold the print and Cineon passes at all, and the
        // assertion below needs all four passes whether they run or not.
        s.print.print_media.present = true;
        s.print.print_media.profile.id = c.print_id;
        s.print.print_media.profile.is_exist = c.print_file;
        s.film.profile.normalize = c.normalize;
        s.print.cineon_print_space = c.cineon;
        processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
        const processor::Base& b = *film.base;
        ASSERT_TRUE(b.film_normalize_kernel && b.film_profile_kernel && b.print_profile_kernel &&
                    b.cineon_print_transform);
        const std::pair<const char*, std::shared_ptr<Kernel>> rows[] = {
            {"normalise", b.film_normalize_kernel},
            {"film", b.film_profile_kernel},
            {"print", b.print_profile_kernel},
            {"cineon", b.cineon_print_transform},
        };
        std::vector<const char*> running;
        // rows is listed in chain order, so running shows which passes are enabled but not how the
        // chain orders them. The index comparisons below check that.
        for (const auto& [name, pass] : rows)
            if (b.is_enable(pass)) running.push_back(name);
        // Converted to strings because comparing vectors of const char* would compare the pointers
        // and not the text.
        EXPECT_EQ(std::vector<std::string>(running.begin(), running.end()),
                  std::vector<std::string>(c.running.begin(), c.running.end()));
        // The running order: print, normalise, film, print profile, Cineon, expand.
        EXPECT_LT(b.get_index_of(b.film_print_kernel), b.get_index_of(b.film_normalize_kernel));
        EXPECT_LT(b.get_index_of(b.film_normalize_kernel), b.get_index_of(b.film_profile_kernel));
        EXPECT_LT(b.get_index_of(b.film_profile_kernel), b.get_index_of(b.print_profile_kernel));
        EXPECT_LT(b.get_index_of(b.print_profile_kernel), b.get_index_of(b.cineon_print_transform));
        EXPECT_LT(b.get_index_of(b.cineon_print_transform), b.get_index_of(b.film_expand_kernel));
    }
}

TEST_F(FilmProfileTest, ThePagesPresenceDecidesWhichFilmPassesTheChainHolds) {
    State s;
    s.film.present = false;
    s.print.print_media.present = false;
    // Presence decides whether a pass is built at all, unlike the enabled flags of the test above,
    // which leave the pass in the chain and only skip it.
    processor::Film bare(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    EXPECT_FALSE(bare.base->film_normalize_kernel || bare.base->film_profile_kernel ||
                 bare.base->print_profile_kernel || bare.base->cineon_print_transform);
    s.film.present = true;
    processor::Film film_only(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    EXPECT_TRUE(film_only.base->film_normalize_kernel && film_only.base->film_profile_kernel);
    EXPECT_FALSE(film_only.base->print_profile_kernel || film_only.base->cineon_print_transform);
    // The Cineon print space is the Cineon film log with both of its tables.
    const _TSLN_StreamSpace_& cineon = SimpleSingleton<processor::cineon_print_space>::Instance();
    EXPECT_EQ(cineon.id, "cineon_print_log");
    EXPECT_EQ(cineon.name, "Cineon Film Log");
    EXPECT_EQ(cineon.type, TSLN_TransformSpace);
    EXPECT_FALSE(cineon.transform_lut.is_identity);
    EXPECT_TRUE(cineon.transform_func.is_identity);
}

TEST_F(FilmProfileTest, TheChainAppliesTheFilmProfile) {
    write_lut("inverting", {fixtures::inverted_colour});
    State s = film_state("inverting");
    s.film.compression_enabled = false;
    // Only the film rows change the picture: no print, no expansion, no colour-space transform.
    s.print.present = false;
    s.expand.enabled = false;
    s.input.space_active = s.output.space_active = false;
    s.grain.present = false;
    s.vignette.present = false;
    // Runs the whole chain and not a single pass. Source and destination must be set before
    // process(). The picture lies within 0 to 1, so normalising does not alter it and only the
    // inverting LUT is left to show, within the tolerance of one stage.
    processor::Film film(q(), s, false, nullptr, nullptr, {}, false, kLibrary);
    const std::vector<float> picture = unit_picture();
    auto source = frame(picture);
    auto destination = frame(std::vector<float>(picture.size(), 0.0f));
    film.set_source(source);
    film.set_destination(destination);
    film.process();
    EXPECT_LE(worst_difference(contents(destination), mapped(picture, fixtures::inverted_colour)),
              2.0f * kSixteenBitStep);
}

}  // namespace
