/*
 * Exercises CameraLutXmp and MLutXmp, which read LUT files made of XMP attributes and
 * Blowfish-encrypted payloads. A test writes a packet into a temporary folder, opens it with or
 * without a key, and compares the result with the LutFile it was built from. Opens that name a
 * cache folder also leave a meta file and LUT files there, named after the hash of the source
 * path. Many cache tests then delete, age or damage the source or the entry, so that the outcome
 * reveals which of the two was read.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/lut_files.h"
#include "profiles/blowfish.h"
#include "profiles/camera_lut_xmp.h"
#include "profiles/mlut_xmp.h"
#include "profiles/profile_info_protocol.h"

namespace {

namespace fs = std::filesystem;
using tamsolen::CameraLutXmp;
using tamsolen::MLutXmp;
using tamsolen::fixtures::Bytes;
using tamsolen::fixtures::LutFile;

// Start of the flattened Exiv2 key of a camera attribute. Appending a name such as nscaption gives
// the key as it is stored in the cache's meta file.
const std::string camera_meta_prefix = "Xmp.Tamsolen.clutAttributes.undo[1]/rdf:";
// XMP arrays count from 1, so payloads[0] of the fixture is found under this prefix plus "[1]".
const std::string payload_prefix = "Xmp.Tamsolen.mlutClutList.undo[1]/rdf:clutList";

// Gives a test its own root folder with an empty cache inside, so entries left by one test cannot
// satisfy an open in another.
class LutFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template has to be a writable string.
        std::string pattern = (fs::temp_directory_path() / "tamsolen-lut-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        cache_ = (root_ / "cache").string();
        fs::create_directory(cache_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Returns the exact path text to use in Open and cache_base. The cache name is a hash of that
    // text, so another spelling of the same path would lead to other file names.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (root_ / name).string();
        tamsolen::fixtures::write_text_file(path, text);
        return path;
    }
    std::string write(const std::string& name, const LutFile& file) {
        return write(name, tamsolen::fixtures::lut_packet(file));
    }

    // Sorted, because directory_iterator gives no fixed order and the callers compare whole lists.
    std::vector<std::string> cache_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(cache_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Yields the folder, the prefix ("mlut_" for film, "clut_" for camera) and the path's hash in
    // decimal. Callers append the ending, such as ".meta" or ".clut0".
    std::string cache_base(const char* prefix, const std::string& path) const {
        return cache_ + "/" + prefix + std::to_string(tamsolen::network::ProfileInfoProtocol::get_hash(path));
    }

    const Bytes key_ = tamsolen::fixtures::test_key();
    fs::path root_;
    std::string cache_;
};

void set_modification_time(const std::string& path, std::time_t seconds) {
    // The first element is the access time and the second the modification time.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(LutFiles, CameraFileOpensWithItsAttributesAndPayload) {
    const LutFile file = tamsolen::fixtures::camera_lut_file(key_);
    const auto reader = CameraLutXmp::Open(write("1.clut", file), key_);
    ASSERT_TRUE(reader) << reader.error().message();
    EXPECT_EQ(reader->get_clut(), file.payloads[0]);
    EXPECT_EQ(reader->get_id(), "arri-alexa-logc-prores");
    EXPECT_EQ(reader->get_caption(), "ARRI Alexa <LogC> & \"ProRes\"");
    EXPECT_EQ(reader->get_revision(), 3);
    EXPECT_EQ(reader->get_vendor(), "arri");
    EXPECT_EQ(reader->get_model(), "alexa");
    EXPECT_EQ(reader->get_format(), "logc-prores");
    EXPECT_EQ(reader->get_order(), 7);
    // 2021-03-05 10:20:30 UTC as seconds since the epoch.
    EXPECT_EQ(reader->get_datetime(), 1614939630);
    EXPECT_TRUE(reader->is_photo_enabled());
    EXPECT_FALSE(reader->is_video_enabled());  // "true" is not "True"
    // get_value returns a null pointer when it finds nothing, so the pointer is asserted before
    // toString is called on it.
    ASSERT_NE(reader->get_value("serial"), nullptr);
    EXPECT_EQ(reader->get_value("serial")->toString(), "A-100");
    EXPECT_EQ(reader->get_value("nsdescription"), nullptr);
    EXPECT_EQ(reader->get_key_list().size(), 18u);
    // A deciphered payload is taken out of the attributes and is available only through get_clut.
    // Without a key it stays among them, as WithoutAKeyOnlyAttributesAreRead shows.
    EXPECT_EQ(reader->get_attributes().count(payload_prefix + "[1]"), 0u);
}

TEST_F(LutFiles, FilmFileWithThreePayloadsOpens) {
    const LutFile file = tamsolen::fixtures::film_lut_file(key_, 3);
    const auto reader = MLutXmp::Open(write("kodak.mlut", file), key_);
    ASSERT_TRUE(reader) << reader.error().message();
    EXPECT_EQ(reader->get_cluts(), file.payloads);
    EXPECT_EQ(reader->get_id(), "kodak-vision3-250d");
    EXPECT_EQ(reader->get_name(), "kodak");
    EXPECT_EQ(reader->get_revision(), 5);
    EXPECT_EQ(reader->get_color_type(), MLutXmp::ColorType{1});
    EXPECT_EQ(reader->get_film_type(), MLutXmp::FilmType{1});
    EXPECT_EQ(reader->get_ISO_index(), 250);
    EXPECT_EQ(reader->get_expand_mode(), 2);
    EXPECT_FLOAT_EQ(reader->get_expand_impact(), 0.75f);
    EXPECT_TRUE(reader->is_printed());
    EXPECT_FALSE(reader->is_print_media());
    EXPECT_FALSE(reader->is_photo_enabled());
    EXPECT_TRUE(reader->is_video_enabled());
    EXPECT_EQ(reader->get_tags(), "negative, daylight");
    // The zone offset has to be subtracted: 03:04:05 at +0100 is 02:04:05 UTC.
    EXPECT_EQ(reader->get_datetime(), 1577930645);  // 2020-01-02T03:04:05+0100
    EXPECT_EQ(reader->get_key_list().size(), 20u);
}

TEST_F(LutFiles, OnlyTheFirstThreeFilmPayloadsAreLuts) {
    const LutFile file = tamsolen::fixtures::film_lut_file(key_, 4);
    const auto reader = MLutXmp::Open(write("four.mlut", file), key_);
    ASSERT_TRUE(reader) << reader.error().message();
    EXPECT_EQ(reader->get_cluts(), std::vector<Bytes>(file.payloads.begin(), file.payloads.begin() + 3));
    // The surplus fourth payload is not dropped but remains an attribute under its 1-based index.
    EXPECT_EQ(reader->get_attributes().count(payload_prefix + "[4]"), 1u);
}

TEST_F(LutFiles, CameraReaderTakesOnlyTheFirstPayload) {
    LutFile file = tamsolen::fixtures::film_lut_file(key_, 3);
    // Turns the film fixture into a camera packet that still carries three payloads.
    file.kind = tamsolen::fixtures::LutKind::camera;
    const auto reader = CameraLutXmp::Open(write("three.clut", file), key_);
    ASSERT_TRUE(reader) << reader.error().message();
    EXPECT_EQ(reader->get_clut(), file.payloads[0]);
    EXPECT_EQ(reader->get_attributes().count(payload_prefix + "[2]"), 1u);
    EXPECT_EQ(reader->get_attributes().count(payload_prefix + "[3]"), 1u);
}

TEST_F(LutFiles, MissingAttributesTakeTheirDefaults) {
    LutFile film;
    film.key = key_;
    film.attributes = {{"nsdescription", "d"}};
    // A missing datetime becomes the current time, which cannot be predicted exactly, so it is
    // bracketed by clock readings before and after.
    const auto before = std::time(nullptr);
    const auto reader = MLutXmp::Create(tamsolen::fixtures::lut_packet(film), key_);
    ASSERT_TRUE(reader);
    EXPECT_GE(reader->get_datetime(), before);
    EXPECT_LE(reader->get_datetime(), std::time(nullptr));
    EXPECT_EQ(reader->get_ISO_index(), 100);
    EXPECT_EQ(reader->get_expand_impact(), 1.0f);
    EXPECT_EQ(reader->get_expand_mode(), 0);
    EXPECT_EQ(reader->get_id(), "");  // no id, no caption, no path

    film.attributes.push_back({"nscaption", "Caption"});
    EXPECT_EQ(MLutXmp::Create(tamsolen::fixtures::lut_packet(film))->get_id(), "Caption");

    LutFile camera;
    camera.kind = tamsolen::fixtures::LutKind::camera;
    camera.attributes = {{"nsvendor", "v"}, {"nsmodel", "m"}, {"nsformat", "f"}};
    // A camera file without an id gets one from vendor, model and format joined by hyphens,
    // whereas a film file falls back to its caption.
    EXPECT_EQ(CameraLutXmp::Create(tamsolen::fixtures::lut_packet(camera))->get_id(), "v-m-f");
}

TEST_F(LutFiles, FilmIdFallsBackToTheFileName) {
    LutFile film;
    // An empty caption counts as missing, so the search for an id moves on to the file name.
    film.attributes = {{"nscaption", ""}};
    const auto reader = MLutXmp::Open(write("fuji.eterna.mlut", film));
    ASSERT_TRUE(reader);
    // Only the last extension is cut off: "fuji.eterna.mlut" becomes "fuji.eterna", with the inner
    // dot kept.
    EXPECT_EQ(reader->get_id(), "fuji.eterna");
}

TEST_F(LutFiles, WithoutAKeyOnlyAttributesAreRead) {
    const LutFile file = tamsolen::fixtures::film_lut_file(key_, 3);
    const auto reader = MLutXmp::Open(write("k.mlut", file));
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->get_cluts().empty());
    EXPECT_EQ(reader->get_attributes().count(payload_prefix + "[1]"), 1u);
    EXPECT_EQ(reader->get_caption(), "Kodak Vision3 250D");
}

TEST_F(LutFiles, SecondOpenIsServedFromTheCache) {
    const LutFile file = tamsolen::fixtures::film_lut_file(key_, 3);
    const std::string path = write("cached.mlut", file);
    // The last two arguments are the cache folder and the refresh flag; false allows an existing
    // entry to be used.
    const auto first = MLutXmp::Open(path, key_, cache_, false);
    ASSERT_TRUE(first) << first.error().message();

    const std::string base = cache_base("mlut_", path);
    EXPECT_EQ(first->get_cache_meta_path(), base + ".meta");
    EXPECT_EQ(first->get_cache_clut_path(2), base + ".clut2");
    const std::string name = fs::path(base).filename().string();
    // Three payloads give three LUT files counted from 0, plus one meta file.
    EXPECT_EQ(cache_files(),
              (std::vector<std::string>{name + ".clut0", name + ".clut1", name + ".clut2", name + ".meta"}));

    // With the source gone, the second open can succeed only from the cache.
    fs::remove(path);
    // The trailing slash must not change the cache file names, or the entry written above would be
    // missed.
    const auto second = MLutXmp::Open(path, key_, cache_ + "/", false);
    ASSERT_TRUE(second) << second.error().message();
    EXPECT_EQ(second->get_cluts(), file.payloads);
    EXPECT_EQ(second->get_caption(), "Kodak Vision3 250D");
    EXPECT_EQ(second->get_ISO_index(), 250);
    // The loop below looks up only the keys of the first reader; equal sizes rule out extra keys
    // in the second.
    ASSERT_EQ(second->get_attributes().size(), first->get_attributes().size());
    for (const auto& [key, value] : first->get_attributes()) {
        ASSERT_EQ(second->get_attributes().count(key), 1u) << key;
        EXPECT_EQ(second->get_attributes().at(key)->toString(), value->toString()) << key;
        // The value type must survive the cache as well as the text, since callers receive Exiv2
        // values.
        EXPECT_EQ(second->get_attributes().at(key)->typeId(), Exiv2::xmpText) << key;
    }
}

TEST_F(LutFiles, CameraCacheHoldsMetaAndOneLut) {
    const LutFile file = tamsolen::fixtures::camera_lut_file(key_);
    const std::string path = write("c.clut", file);
    ASSERT_TRUE(CameraLutXmp::Open(path, key_, cache_, false));
    const std::string name = fs::path(cache_base("clut_", path)).filename().string();
    EXPECT_EQ(cache_files(), (std::vector<std::string>{name + ".clut", name + ".meta"}));

    std::ifstream meta(cache_base("clut_", path) + ".meta");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(meta)), std::istreambuf_iterator<char>());
    // Fixes the on-disk form of an entry, including the order of its members. 65541 is Exiv2's
    // xmpText, the type checked after a cached film open.
    EXPECT_NE(
        text.find(R"({"key":")" + camera_meta_prefix + R"(nscaption","type_id":65541,"value":"ARRI Alexa)"),
        std::string::npos)
        << text;
    // A camera entry has a single LUT file, so it needs no count. Film entries do: the
    // broken-entry test below treats a film meta without lut_count as unusable.
    EXPECT_EQ(text.find("lut_count"), std::string::npos);

    fs::remove(path);
    const auto cached = CameraLutXmp::Open(path, key_, cache_, false);
    ASSERT_TRUE(cached) << cached.error().message();
    EXPECT_EQ(cached->get_clut(), file.payloads[0]);
    EXPECT_EQ(cached->get_vendor(), "arri");
}

TEST_F(LutFiles, MissingLutCacheFileMakesTheFileBeReadAgain) {
    const LutFile file = tamsolen::fixtures::camera_lut_file(key_);
    const std::string path = write("c.clut", file);
    ASSERT_TRUE(CameraLutXmp::Open(path, key_, cache_, false));
    const std::string base = cache_base("clut_", path);
    // Leaves the meta file in place. An entry counts only when it is complete, so the source has
    // to be read again and the missing file restored.
    fs::remove(base + ".clut");

    const auto again = CameraLutXmp::Open(path, key_, cache_, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get_clut(), file.payloads[0]);
    EXPECT_TRUE(fs::exists(base + ".clut"));
    EXPECT_TRUE(fs::exists(base + ".meta"));
}

TEST_F(LutFiles, CacheOlderThanItsSourceIsNotUsed) {
    LutFile file = tamsolen::fixtures::film_lut_file(key_, 1);
    const std::string path = write("s.mlut", file);
    ASSERT_TRUE(MLutXmp::Open(path, key_, cache_, false));
    // Setting the entry back to September 2001 makes it clearly older than the source without
    // waiting for the clock to advance.
    for (const auto& name : cache_files()) set_modification_time(cache_ + "/" + name, 1'000'000'000);

    file.payloads = {tamsolen::fixtures::sample_payload(99, 42)};
    // The same path gives the same cache names, so only the modification times tell the reader
    // that the entry is out of date.
    write("s.mlut", file);
    const auto reader = MLutXmp::Open(path, key_, cache_, false);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->get_cluts(), file.payloads);

    // The rewritten entry is fresh again and serves the next open.
    fs::remove(path);
    const auto cached = MLutXmp::Open(path, key_, cache_, false);
    ASSERT_TRUE(cached) << cached.error().message();
    EXPECT_EQ(cached->get_cluts(), file.payloads);
}

TEST_F(LutFiles, RefreshRereadsTheFile) {
    LutFile file = tamsolen::fixtures::camera_lut_file(key_);
    const std::string path = write("r.clut", file);
    ASSERT_TRUE(CameraLutXmp::Open(path, key_, cache_, false));
    // A usable entry still exists, but refresh skips it. The 502 for the missing source proves
    // that the cache was not consulted.
    fs::remove(path);
    const auto reader = CameraLutXmp::Open(path, key_, cache_, true);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().value(), 502);
}

TEST_F(LutFiles, KeylessCacheIsNeverServedToAKeyedOpen) {
    const LutFile file = tamsolen::fixtures::camera_lut_file(key_);
    const std::string path = write("k.clut", file);
    ASSERT_TRUE(CameraLutXmp::Open(path, {}, cache_, false));
    // The keyless open also leaves an entry, so the keyed open must recognise that it holds no
    // deciphered LUT and go back to the source.
    EXPECT_EQ(cache_files().size(), 2u);

    const auto keyed = CameraLutXmp::Open(path, key_, cache_, false);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->get_clut(), file.payloads[0]);
}

TEST_F(LutFiles, BrokenCacheEntryIsReadAgainFromTheFile) {
    const LutFile file = tamsolen::fixtures::film_lut_file(key_, 3);
    const std::string path = write("b.mlut", file);
    ASSERT_TRUE(MLutXmp::Open(path, key_, cache_, false));
    const std::string base = cache_base("mlut_", path);
    // In turn: JSON that breaks off, a missing lut_count, an array instead of an object, and a
    // count given as a string. None may surface as an error while the source is readable.
    for (const char* broken : {"{\"meta\":[", "{\"meta\":[]}", "[]", "{\"meta\":[],\"lut_count\":\"3\"}"}) {
        tamsolen::fixtures::write_text_file(base + ".meta", broken);
        const auto reader = MLutXmp::Open(path, key_, cache_, false);
        ASSERT_TRUE(reader) << broken << ": " << reader.error().message();
        EXPECT_EQ(reader->get_cluts(), file.payloads) << broken;
    }
    // A LUT cache file written under another key deciphers to nothing usable.
    Bytes foreign;
    // Only the middle LUT is replaced, and its ciphertext is well formed. The whole entry must be
    // given up, not just the one LUT.
    Blowfish(tamsolen::fixtures::other_key()).encrypt(file.payloads[1], foreign);
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // Open reads them.
    std::ofstream(base + ".clut1", std::ios::binary)
        .write(reinterpret_cast<const char*>(foreign.data()), foreign.size());
    const auto reader = MLutXmp::Open(path, key_, cache_, false);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->get_cluts(), file.payloads);
}

TEST_F(LutFiles, WrongKeyIsAnErrorAndCachesNothing) {
    const std::string path = write("w.mlut", tamsolen::fixtures::film_lut_file(key_, 3));
    const auto reader = MLutXmp::Open(path, tamsolen::fixtures::other_key(), cache_, false);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().value(), 504);
    EXPECT_EQ(reader.error().message(), "Tamsolen error: mlut xmp file " + path + " could not be deciphered");
    // A failed open must leave nothing behind, or a later open could take the remains for a valid
    // entry.
    EXPECT_TRUE(cache_files().empty());
}

TEST_F(LutFiles, DamagedPayloadIsAnError) {
    std::string text = tamsolen::fixtures::lut_packet(tamsolen::fixtures::camera_lut_file(key_));
    // Cut the last base64 group of the payload: the ciphertext is no longer whole blocks.
    const auto end = text.find("</rdf:li>", text.find("clutList"));
    // Four base64 characters carry three bytes. Removing them just before the last two keeps the
    // padding at the end and the text a multiple of four long, so it still decodes. Blowfish
    // blocks have eight bytes, so a ciphertext three bytes shorter no longer fits.
    text.erase(end - 6, 4);
    const auto reader = CameraLutXmp::Open(write("d.clut", text), key_, cache_, false);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().value(), 504);
    EXPECT_TRUE(cache_files().empty());
}

struct BadFileCase {
    const char* name;
    std::string text;
};

TEST_F(LutFiles, MalformedEmptyAndTruncatedFilesAreParseErrors) {
    const std::string good = tamsolen::fixtures::lut_packet(tamsolen::fixtures::film_lut_file(key_, 3));
    const BadFileCase cases[] = {
        {"empty", ""},
        {"not xml", "this is no XMP packet"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"truncated early", good.substr(0, 200)},
    };
    for (const auto& bad : cases) {
        const std::string path = write("bad.mlut", bad.text);
        const auto film = MLutXmp::Open(path, key_, cache_, false);
        ASSERT_FALSE(film) << bad.name;
        EXPECT_EQ(film.error().value(), 504) << bad.name;
        // Parse and decipher failures share the value 504; only the message tells them apart. It
        // also names the kind of reader, "mlut" here and "clut" below for the same bytes.
        EXPECT_EQ(film.error().message(), "Tamsolen error: mlut xmp file " + path + " could not be parsed")
            << bad.name;
        const auto camera = CameraLutXmp::Open(path, key_, cache_, false);
        ASSERT_FALSE(camera) << bad.name;
        EXPECT_EQ(camera.error().message(), "Tamsolen error: clut xmp file " + path + " could not be parsed")
            << bad.name;
        EXPECT_TRUE(cache_files().empty()) << bad.name;
    }
}

TEST_F(LutFiles, MissingFileIsNotFound) {
    const std::string path = (root_ / "missing.clut").string();
    const auto reader = CameraLutXmp::Open(path, key_, cache_, false);
    ASSERT_FALSE(reader);
    // 502 stands for a source that cannot be opened, as opposed to 504 for one that was opened but
    // could not be used.
    EXPECT_EQ(reader.error().value(), 502);
    EXPECT_EQ(reader.error().message(),
              "Tamsolen error: clut xmp file " + path + " could not be opened or found");
}

TEST_F(LutFiles, UnwritableCacheFolderIsNeitherReadNorTrusted) {
    const LutFile file = tamsolen::fixtures::camera_lut_file(key_);
    const std::string path = write("u.clut", file);
    // Fills the cache while it is still writable, so a valid entry is there to be ignored later.
    ASSERT_TRUE(CameraLutXmp::Open(path, key_, cache_, false));
    ::chmod(cache_.c_str(), 0500);
    // A process such as root's can write in spite of mode 0500. The condition under test cannot be
    // produced then, so the mode is put back and the test skipped.
    if (::access(cache_.c_str(), W_OK) == 0) {
        ::chmod(cache_.c_str(), 0700);
        GTEST_SKIP() << "running with rights that ignore file modes";
    }
    fs::remove(path);
    // The entry is readable and the source is gone, so error 502 shows that a folder without write
    // access is not read either. The mode is restored before the assertions: a failing ASSERT
    // returns at once, and TearDown could not empty a read-only folder.
    const auto reader = CameraLutXmp::Open(path, key_, cache_, false);
    ::chmod(cache_.c_str(), 0700);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().value(), 502);
}

TEST_F(LutFiles, CopyKeepsEverythingButTheCacheFolder) {
    const std::string path = write("copy.mlut", tamsolen::fixtures::film_lut_file(key_, 3));
    const auto reader = MLutXmp::Open(path, key_, cache_, false);
    ASSERT_TRUE(reader);
    const MLutXmp copy(*reader);
    EXPECT_EQ(copy.get_cache_path(), "");
    EXPECT_EQ(copy.get_cluts(), reader->get_cluts());
    EXPECT_EQ(copy.get_caption(), reader->get_caption());
    // The addresses differ because a copy owns its own value objects; changing or destroying one
    // reader leaves the other's attributes intact.
    EXPECT_NE(copy.get_attributes().begin()->second.get(), reader->get_attributes().begin()->second.get());
}

// The XMP toolkit is set up and torn down around every parse; readers on several threads must not
// trip over each other.
TEST_F(LutFiles, ReadersOnSeveralThreadsAtOnce) {
    const LutFile film = tamsolen::fixtures::film_lut_file(key_, 3);
    const LutFile camera = tamsolen::fixtures::camera_lut_file(key_);
    const std::string film_path = write("t.mlut", film);
    const std::string camera_path = write("t.clut", camera);
    std::vector<std::thread> threads;
    // One counter per thread. The elements are separate ints, so the threads can write them
    // without a lock.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                if (t % 2 == 0) {
                    // No cache folder is given, so each open really parses the file. Eight threads
                    // with ten opens each make 80 parses, half of them film and half camera.
                    const auto reader = MLutXmp::Open(film_path, key_);
                    // A failed open or a wrong payload adds 1. The || stops at a failed open, so
                    // an error result is never dereferenced.
                    failures[t] += !reader || reader->get_cluts() != film.payloads;
                } else {
                    const auto reader = CameraLutXmp::Open(camera_path, key_);
                    failures[t] += !reader || reader->get_clut() != camera.payloads[0];
                }
            }
        });
    }
    // The counters may be read only after the joins, which also make the threads' writes visible
    // here.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::count(failures.begin(), failures.end(), 0), 8);
}

}  // namespace
