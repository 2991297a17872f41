/*
 * Checks how a State turns chosen profile identifiers into references to LUT files, and how
 * presets carry those choices. A fixture builds a temporary storage folder with film, print and
 * camera databases and a user that reads them. The tests set identifiers, call the update
 * functions or a preset restore, and compare the identifier, hash, path, folders and existence
 * flag that result. Print profiles are looked up in a process-wide list, which has to be loaded
 * from the user first and is reset around each test because it outlives the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/lut_files.h"
#include "fixtures/profile_databases.h"
#include "foundation/singleton.h"
#include "profiles/profile_info_protocol.h"
#include "profiles/user.h"
#include "state/settings.h"
#include "state/state.h"
#include "state/state_json.h"
#include "state/stream_input.h"

namespace tamsolen {
namespace {

using Settings::Main::Print::shared_film_print_list;
using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;

// Used both for the user and for the folder created below XDG_DATA_HOME. The two must agree, or
// the user would look for its databases somewhere else.
constexpr const char* app_id = "com.example.tamsolen.breath.v6";
// Compared for equality, so the wording is part of what the tests hold fixed.
constexpr const char* film_not_found = "Film profile has not been found...";

// Expected hashes and file names come from the same function as the real ones. The tests therefore
// check which text was hashed, not the hash algorithm.
std::uint64_t hash(const std::string& text) {
    return network::ProfileInfoProtocol::get_hash(text);
}

shared_film_print_list& print_list() {
    return SimpleSingleton<shared_film_print_list>::Instance();
}

// The matrix entry and the flags make a listed space differ from a default one in more than its
// texts, so a test can tell a full copy of the list entry from a mere change of identifier. The
// checks on assign report a text that was not taken.
_TSLN_StreamSpace_ space(const std::string& id, const std::string& name, TSLN_StreamSpace_Type type) {
    _TSLN_StreamSpace_ result;
    EXPECT_TRUE(result.id.assign(id));
    EXPECT_TRUE(result.name.assign(name));
    result.type = type;
    result.expandable = true;
    result.transform_func.is_identity = false;
    result.transform_func.forward_matrix(0, 1) = 0.25f;
    return result;
}

// A user whose storage folder holds generated film, print and camera databases. Some profiles have
// their LUT file, some do not.
class ProfileReferences : public ::testing::Test {
  protected:
    // The folder, the environment variable and the databases are in place before the user is
    // constructed, so nothing here depends on when the user opens them.
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place. It needs a writable buffer, and
        // afterwards pattern holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsolen-state-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
        ::unsetenv("TAMSOLEN_TEST_MODE_PROFILES");
        storage = dir + "/" + app_id;
        for (const char* kind : {"film", "print", "camera"})
            std::filesystem::create_directories(storage + "/LUTs/" + kind);

        const std::string film_db = storage + "/film_profiles_1_3.db";
        fixtures::create_film_database(film_db);
        fixtures::insert_film_profile(film_db,
                                      with_file(fixtures::film_profile(film_id, "Vision3 250D", 1, true)));
        // In the database but without a LUT file on disk: the case where resolving succeeds and
        // is_exist is false.
        fixtures::insert_film_profile(film_db, fixtures::film_profile(fileless_film_id, "Eterna", 1, true));

        const std::string print_db = storage + "/print_profiles_1_3.db";
        // The print store is made by the same helper as the film store; its name and the paths in
        // its records set it apart.
        fixtures::create_film_database(print_db);
        // No LUT file is written for the two print records, yet the tests expect is_exist to be
        // true once they are listed: for print the flag follows the list entry. The 2383 record
        // goes in before the 3513 one, the reverse of the order expected in the loaded list.
        fixtures::insert_film_profile(print_db, print_profile("kodak:2383", "Kodak 2383"));
        fixtures::insert_film_profile(print_db, print_profile("fuji:3513", "Fuji 3513"));

        const std::string camera_db = storage + "/camera_profile_1_3.db";
        fixtures::create_camera_database(camera_db);
        fixtures::insert_camera_profile(camera_db, with_file(fixtures::camera_profile(
                                                       camera_id, "arri", "alexa", "logc3", "LogC3", true)));

        user = std::make_unique<platform::User>(app_id, 12);
        inputs = std::make_shared<processor::StreamInput>();
        // The order of these two calls gives the indices used below: 0 is the plain transform
        // space, 1 the camera input.
        ASSERT_TRUE(inputs->add(space("rec_2020_g22", "Rec.2020", TSLN_TransformSpace)));
        ASSERT_TRUE(inputs->add(space("camera", "Choose Camera", TSLN_CameraInput)));
        print_list().reload();
    }

    void TearDown() override {
        // Entries loaded by a test would otherwise stay in the process-wide list for the next one.
        // The user is destroyed before its folder is removed, so it holds nothing in a deleted
        // folder.
        print_list().reload();
        user.reset();
        std::filesystem::remove_all(dir);
    }

    template <class Record>
    Record with_file(Record record) {
        // local_path begins with a slash and is appended to the storage folder as it is. The
        // content does not matter to these tests, which look at the file's existence. Returning
        // the record lets the call sit inside the insert.
        fixtures::write_text_file(storage + record.local_path, "lut");
        return record;
    }

    static common::profile::ProfileInfo print_profile(const std::string& id, const std::string& caption) {
        // A film record with its path replaced. The file name is the decimal hash of the
        // identifier, which lets the tests work out the expected path again.
        auto record = fixtures::film_profile(id, caption, 1, true);
        record.local_path = "/LUTs/print/" + std::to_string(hash(id)) + ".mlut";
        return record;
    }

    // Film, a user's print profile and, for a camera input space, a camera profile.
    State all_three_chosen() {
        // Must come before update: until the list is loaded, the chosen print identifier is
        // unlisted and would resolve to no file. Below, just the identifiers are set; hashes,
        // paths and folders are left for update to fill in. Index 1 is the camera space, without
        // which the camera profile would not be looked up.
        print_list().load(*user);
        State state;
        state.film.profile.id = film_id;
        state.print.print_media.profile.id = "fuji:3513";
        state.input.space = inputs->get_source_by_index(1);
        state.input.camera.profile.id = camera_id;
        return state;
    }

    // A reference that names a file of an earlier choice.
    static void give_earlier_file(State::CLutFile& reference) {
        // This file is not created. The path and the flag merely have to be recognisable, so that
        // a test can tell a reference that was cleared from one that was left alone.
        reference.set("earlier", "/LUTs/film/earlier.mlut");
        reference.is_exist = true;
    }

    const std::string film_id = "kodak-vision3-250d";
    const std::string fileless_film_id = "fuji-eterna";
    const std::string camera_id = "arri-logc3";
    std::string dir;
    std::string storage;
    // Held by pointer so that TearDown can end its life before the folder goes.
    std::unique_ptr<platform::User> user;
    std::shared_ptr<processor::StreamInput> inputs;
};

TEST(LutFileReference, SettingTheIdentifierSetsItsHash) {
    // set_id and set bring the hash in line with the identifier. Assigning the id member directly
    // does not, a difference several tests below use to build a stale hash on purpose.
    State::CLutFile reference;
    EXPECT_EQ(reference.id_hash, ~std::uint64_t{0});
    EXPECT_TRUE(reference.normalize);
    reference.set_id("a");
    EXPECT_EQ(reference.id_hash, hash("a"));
    reference.set("b", "/LUTs/film/b.mlut");
    EXPECT_EQ(reference.get_id(), "b");
    EXPECT_EQ(reference.id_hash, hash("b"));
    EXPECT_EQ(reference.get_path(), "/LUTs/film/b.mlut");  // no storage folder: the bare local path
    reference.set_storage_dir("/data");
    reference.set_cache_dir("/data/cache");
    // The path is the storage folder followed by the local path, here "/data" +
    // "/LUTs/film/b.mlut". The cache folder plays no part in it.
    EXPECT_EQ(reference.get_path(), "/data/LUTs/film/b.mlut");
    EXPECT_EQ(reference.get_storage_dir(), "/data");
    EXPECT_EQ(reference.get_cache_dir(), "/data/cache");
}

TEST_F(ProfileReferences, FilmProfileResolvesToItsFileInTheUserFolder) {
    State state;
    // The returned Error converts to true when something went wrong, so ASSERT_FALSE means success
    // here and below.
    ASSERT_FALSE(state.update_film_profile(film_id, *user));
    const State::CLutFile& reference = state.film.profile;
    EXPECT_EQ(reference.id, film_id);
    EXPECT_EQ(reference.id_hash, hash(film_id));
    EXPECT_EQ(reference.local_path, "/LUTs/film/" + std::to_string(hash(film_id)) + ".mlut");
    EXPECT_EQ(reference.get_storage_dir(), storage);
    EXPECT_EQ(reference.get_cache_dir(), storage + "/LUTs/film/cache");
    EXPECT_EQ(reference.get_path(), storage + reference.local_path);
    EXPECT_TRUE(reference.is_exist);

    // A missing LUT file is not an error.
    EXPECT_FALSE(state.update_film_profile(fileless_film_id, *user));
    // The same state is used again on purpose: is_exist was true after the first call and has to
    // be cleared by the second.
    EXPECT_FALSE(state.film.profile.is_exist);
    EXPECT_EQ(state.film.profile.id, fileless_film_id);
}

TEST_F(ProfileReferences, UnknownFilmProfileIsTheStoresErrorAndLeavesNoFileToApply) {
    State state;
    // Resolving a known film first leaves a path and a true flag behind, so a failed lookup that
    // kept them would show. The identifier and its hash still take the unknown value, and the
    // storage folder stays set.
    ASSERT_FALSE(state.update_film_profile(film_id, *user));
    const Error error = state.update_film_profile("agfa-gone", *user);
    EXPECT_EQ(error.value(), 502);
    EXPECT_EQ(error.message(), film_not_found);
    const State::CLutFile& reference = state.film.profile;
    EXPECT_EQ(reference.id, "agfa-gone");
    EXPECT_EQ(reference.id_hash, hash("agfa-gone"));
    EXPECT_EQ(reference.local_path, "");
    EXPECT_FALSE(reference.is_exist);
    EXPECT_EQ(reference.get_storage_dir(), storage);
}

TEST_F(ProfileReferences, FilmAndPrintNeverSwitchFilmCompressionOnAgain) {
    State state;
    state.input.space = inputs->get_source_by_index(1);  // camera input
    // The list may be null here because the space already is a camera input. Resolving the camera
    // profile switches film compression off, and the film and print updates that follow must leave
    // it off.
    ASSERT_FALSE(state.update_camera_profile(camera_id, *user, nullptr));
    EXPECT_FALSE(state.film.compression_enabled);
    ASSERT_FALSE(state.update_film_profile(film_id, *user));
    ASSERT_FALSE(state.update_print_profile("kodak:2383", *user));
    EXPECT_FALSE(state.film.compression_enabled);
}

TEST_F(ProfileReferences, CameraProfileResolvesForACameraInputSpace) {
    State state;
    // Switched off beforehand to show that resolving a camera profile turns the camera on.
    state.input.camera.enabled = false;
    state.input.space = inputs->get_source_by_index(1);
    ASSERT_FALSE(state.update_camera_profile(camera_id, *user, inputs));
    const State::CLutFile& reference = state.input.camera.profile;
    EXPECT_EQ(reference.id, camera_id);
    EXPECT_EQ(reference.id_hash, hash(camera_id));
    EXPECT_EQ(reference.get_path(), storage + "/LUTs/camera/" + std::to_string(hash(camera_id)) + ".clut");
    EXPECT_EQ(reference.get_cache_dir(), storage + "/LUTs/camera/cache");
    EXPECT_TRUE(reference.is_exist);
    EXPECT_TRUE(state.input.camera.enabled);
    EXPECT_FALSE(state.film.compression_enabled);

    // The earlier success left a path and a true flag in the reference; the unknown identifier
    // must empty both, as it does for film.
    const Error error = state.update_camera_profile("red-gone", *user, inputs);
    EXPECT_EQ(error.value(), 502);
    EXPECT_EQ(state.input.camera.profile.id, "red-gone");
    EXPECT_EQ(state.input.camera.profile.local_path, "");
    EXPECT_FALSE(state.input.camera.profile.is_exist);
}

TEST_F(ProfileReferences, OtherInputSpacesTouchOnlyTheCameraIdentifier) {
    State state;
    give_earlier_file(state.input.camera.profile);
    State::CLutFile expected = state.input.camera.profile;
    // Assigned directly and not through set_id, because the hash, path and flag are all expected
    // to stay those of the earlier file.
    expected.id = camera_id;
    // Just the identifier is filled in. The name, type and matrix still differ from the list
    // entry, which makes the later replacement by that entry visible.
    ASSERT_TRUE(state.input.space.id.assign("rec_2020_g22"));
    const _TSLN_StreamSpace_ unlisted = state.input.space;

    ASSERT_FALSE(state.update_camera_profile(camera_id, *user, nullptr));
    EXPECT_EQ(state.input.camera.profile, expected);
    EXPECT_EQ(state.input.space, unlisted);  // no list: the space stays

    ASSERT_FALSE(state.update_camera_profile(camera_id, *user, inputs));
    EXPECT_EQ(state.input.camera.profile, expected);
    // With a list, the space is looked up by its identifier and replaced by the whole entry. It is
    // no camera input, so film compression keeps its default of true.
    EXPECT_EQ(state.input.space, inputs->get_source_by_index(0));
    EXPECT_TRUE(state.film.compression_enabled);
}

TEST_F(ProfileReferences, BuiltInPrintEntriesCarryNoFileAndSetTheirFlags) {
    struct Row {
        const char* id;
        bool compensate_paper, normalize, cineon_print_space;
    };
    for (const Row& row : {Row{"line", false, true, false}, Row{"cineon:film-log", true, false, true},
                           Row{"kodak:endura-glossy:paper", false, false, false}}) {
        SCOPED_TRACE(row.id);
        State state;
        // Starting from a reference with a path makes the empty path below a result of the call
        // and not just the default.
        give_earlier_file(state.print.print_media.profile);
        ASSERT_FALSE(state.update_print_profile(row.id, *user));
        const State::CLutFile& reference = state.print.print_media.profile;
        EXPECT_EQ(reference.id, row.id);
        EXPECT_EQ(reference.local_path, "");
        EXPECT_EQ(reference.get_path(), "");
        EXPECT_FALSE(reference.is_exist);
        EXPECT_EQ(state.film.compensate_paper, row.compensate_paper);
        // The normalize flag of a print entry is written to the film's profile reference, not to
        // the print's. Choosing a print therefore also changes the film record.
        EXPECT_EQ(state.film.profile.normalize, row.normalize);
        EXPECT_EQ(state.print.cineon_print_space, row.cineon_print_space);
    }
}

TEST_F(ProfileReferences, UserPrintProfileIsFileBackedBelowTheStorageFolder) {
    // Without this load the identifier would be unlisted, and the call would succeed without
    // giving a file.
    print_list().load(*user);
    State state;
    ASSERT_FALSE(state.update_print_profile("kodak:2383", *user));
    const State::CLutFile& reference = state.print.print_media.profile;
    EXPECT_EQ(reference.id_hash, hash("kodak:2383"));
    EXPECT_EQ(reference.get_path(), storage + "/LUTs/print/" + std::to_string(hash("kodak:2383")) + ".mlut");
    EXPECT_EQ(reference.get_cache_dir(), storage + "/LUTs/print/cache");
    EXPECT_TRUE(reference.is_exist);
    EXPECT_TRUE(state.film.compensate_paper);
    EXPECT_FALSE(state.film.profile.normalize);
    EXPECT_FALSE(state.print.cineon_print_space);
}

TEST_F(ProfileReferences, UnlistedPrintIdentifierOnlyLosesItsFile) {
    State state;
    // This entry sets compensate_paper and cineon_print_space to true and normalize to false. Had
    // the unlisted identifier reset the flags to those of the first entry, the comparison would
    // fail.
    ASSERT_FALSE(state.update_print_profile("cineon:film-log", *user));
    give_earlier_file(state.print.print_media.profile);
    State expected = state;
    // The hash and the earlier path are expected to remain; the identifier and is_exist are what
    // change. Unlike an unknown film, an unlisted print gives no error.
    expected.print.print_media.profile.id = "kodak:gone";
    expected.print.print_media.profile.is_exist = false;
    EXPECT_FALSE(state.update_print_profile("kodak:gone", *user));
    EXPECT_EQ(state, expected);
}

TEST_F(ProfileReferences, PrintPageOffTakesTheFlagsOfTheFirstEntry) {
    State state;
    // The three flags start as the opposite of those of the first entry, "line" (false, true,
    // false). With the page off they take its values although "cineon:film-log" is asked for, and
    // the reference takes the new identifier but keeps its earlier file.
    state.print.enabled = false;
    state.film.compensate_paper = true;
    state.film.profile.normalize = false;
    state.print.cineon_print_space = true;
    give_earlier_file(state.print.print_media.profile);
    ASSERT_FALSE(state.update_print_profile("cineon:film-log", *user));
    EXPECT_FALSE(state.film.compensate_paper);
    EXPECT_TRUE(state.film.profile.normalize);
    EXPECT_FALSE(state.print.cineon_print_space);
    EXPECT_EQ(state.print.print_media.profile.id, "cineon:film-log");
    EXPECT_EQ(state.print.print_media.profile.local_path, "/LUTs/film/earlier.mlut");
    EXPECT_TRUE(state.print.print_media.profile.is_exist);
}

TEST_F(ProfileReferences, PrintListLoadsTheUsersProfilesBeforeTheLastEntry) {
    print_list().load(*user);
    std::vector<std::string> ids;
    // Held in a variable so that the list outlives the loop; a pointer taken inside the range
    // expression could be gone before the first entry is read.
    const auto list = print_list().get();
    for (const auto& entry : *list) ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"line", "cineon:film-log", "fuji:3513", "kodak:2383",
                                             "kodak:endura-glossy:paper"}));
    // Index 2 is the first place after the two leading built-in entries.
    EXPECT_EQ((*list)[2].name, "Fuji 3513");
}

TEST_F(ProfileReferences, PrintStoreWithoutProfilesLeavesTheListUnchanged) {
    // The database is removed before the second user is constructed, so that user finds no print
    // store. The list must then keep its contents and not be emptied.
    std::filesystem::remove(storage + "/print_profiles_1_3.db");
    const platform::User bare(app_id, 12);
    const auto before = print_list().get();
    print_list().load(bare);
    EXPECT_EQ(*print_list().get(), *before);
}

// The film print page of one instance rebuilds the print list while another instance's render
// resolves its print: every resolution sees the list before or after a rebuild, never one half
// made or freed under it.
TEST_F(ProfileReferences, PrintResolvesWhileAnotherInstanceRebuildsTheList) {
    const std::string fuji_file = storage + "/LUTs/print/" + std::to_string(hash("fuji:3513")) + ".mlut";
    constexpr int kRebuilds = 300;
    std::atomic<bool> done{false};
    std::thread rebuilder([&] {
        for (int i = 0; i < kRebuilds; ++i) {
            // Even passes load the user's profiles, odd ones go back to the built-in entries, so
            // the sought identifier keeps appearing and disappearing.
            if (i % 2 == 0)
                print_list().load(*user);
            else
                print_list().reload();
        }
        done = true;
    });
    std::atomic<int> wrong{0}, resolved{0};
    std::vector<std::thread> renders;
    for (int r = 0; r < 3; ++r) {
        renders.emplace_back([&] {
            // The threads go on until the rebuilds are over and at least 50 resolutions have been
            // made between them, so a quick rebuilder cannot leave the test without work.
            while (!done || resolved < 50) {
                State state;
                if (state.update_print_profile("fuji:3513", *user)) ++wrong;
                const State::CLutFile& reference = state.print.print_media.profile;
                // Two outcomes are right: the full path with is_exist set, or the bare identifier
                // without a file. Anything else, such as the flag set with another path, counts as
                // wrong.
                const bool listed = reference.is_exist && reference.get_path() == fuji_file;
                const bool unlisted = !reference.is_exist && reference.id == "fuji:3513";
                if (!listed && !unlisted) ++wrong;
                ++resolved;
            }
        });
    }
    rebuilder.join();
    for (auto& t : renders) t.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(ProfileReferences, UpdateResolvesAllThreeAndStopsAtTheFirstError) {
    State state = all_three_chosen();
    ASSERT_FALSE(state.update(*user, inputs));
    EXPECT_TRUE(state.film.profile.is_exist);
    EXPECT_TRUE(state.print.print_media.profile.is_exist);
    EXPECT_TRUE(state.input.camera.profile.is_exist);

    // The print list is still loaded, so the print identifier could be resolved. Its missing flag
    // and empty cache folder show that update takes film first and does not go on after the error.
    State stopped;
    stopped.film.profile.id = "agfa-gone";
    stopped.print.print_media.profile.id = "fuji:3513";
    const Error error = stopped.update(*user, inputs);
    EXPECT_EQ(error.message(), film_not_found);
    EXPECT_FALSE(stopped.print.print_media.profile.is_exist);
    EXPECT_EQ(stopped.print.print_media.profile.get_cache_dir(), "");
}

TEST_F(ProfileReferences, ClearedCachesLeaveTheBareLocalPaths) {
    State state = all_three_chosen();
    ASSERT_FALSE(state.update(*user, inputs));
    // Empties the storage and cache folders of the three references. get_path then has nothing to
    // put before the local path, while is_exist keeps its value.
    state.clear_caches();
    for (const State::CLutFile* reference :
         {&state.film.profile, &state.print.print_media.profile, &state.input.camera.profile}) {
        SCOPED_TRACE(reference->id);
        EXPECT_EQ(reference->get_path(), reference->local_path);
        EXPECT_EQ(reference->get_cache_dir(), "");
        EXPECT_TRUE(reference->is_exist);
    }
}

// Presets through the user: stored resolved against the stores, restored and resolved again.
class Presets : public ProfileReferences {
  protected:
    std::string stored(const State& state) {
        std::ostringstream out;
        const Error error = state.store(out, *user);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns a string.
        EXPECT_FALSE(error) << error.message();
        return out.str();
    }

    Error restore(State& state, const std::string& text) {
        std::istringstream in(text);
        return state.restore(in, *user, inputs);
    }

    // Read in binary mode so that the text arrives byte for byte. If the file cannot be opened the
    // result is empty, and parsing it throws in the tests that do so.
    static std::string golden_text() {
        std::ifstream in(TAMSOLEN_SOURCE_DIR "/tests/state/fixtures/default_state.json", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(Presets, DefaultStateIsStoredWithTheUsersFilmFolders) {
    Json expected = Json::parse(golden_text());
    Json& film = expected["state"]["film"]["profile"];
    film["cache_dir_path"] = storage + "/LUTs/film/cache";
    film["storage_dir_path"] = storage;
    film["cache_dir_hash"] = hash(storage + "/LUTs/film/cache");
    film["storage_dir_hash"] = hash(storage);
    // Both sides are parsed, so white space does not count. Key order does, because ordered_json
    // compares objects in sequence.
    EXPECT_EQ(Json::parse(stored(State())), expected);
}

// The film profile of a default state is empty, which no store holds: the restore says so, and the
// state is the default state resolved.
TEST_F(Presets, DefaultPresetRestoresToTheResolvedDefaultState) {
    State resolved;
    (void)resolved.update(*user, inputs);
    State state;
    // This error comes from resolving, after the document was read, so the state has changed in
    // spite of it. An unreadable document, by contrast, leaves the state untouched.
    const Error error = restore(state, golden_text());
    EXPECT_EQ(error.message(), film_not_found);
    EXPECT_EQ(state, resolved);
}

TEST_F(Presets, StoredStateRestoresToItself) {
    // Makes the print identifier known to the list for both the update and the restore, so the two
    // resolve it alike.
    print_list().load(*user);
    State state;
    state.grain.amount.value = 35;
    state.print.print_media.profile.id = "kodak:2383";
    state.film.profile.id = film_id;
    ASSERT_FALSE(state.update(*user, inputs));
    State restored;
    ASSERT_FALSE(restore(restored, stored(state)));
    EXPECT_EQ(restored, state);
}

TEST_F(Presets, PathsFoldersAndHashesComeFromTheStoresNotThePreset) {
    Json preset = Json::parse(golden_text());
    for (Json* profile :
         {&preset["state"]["film"]["profile"], &preset["state"]["input"]["camera"]["profile"]}) {
        (*profile)["local_path"] = "/../../../../etc/shadow";
        (*profile)["cache_dir_path"] = "/tmp/elsewhere";
        (*profile)["storage_dir_path"] = "/";
        (*profile)["id_hash"] = 7;
        (*profile)["is_exist"] = true;
    }
    // The film is in its store and the camera is not. The restore still succeeds, because the
    // camera is not looked up for this input space.
    preset["state"]["film"]["profile"]["id"] = film_id;
    preset["state"]["input"]["camera"]["profile"]["id"] = "unknown-camera";
    State state;
    ASSERT_FALSE(restore(state, preset.dump(4)));
    EXPECT_EQ(state.film.profile.get_path(),
              storage + "/LUTs/film/" + std::to_string(hash(film_id)) + ".mlut");
    EXPECT_EQ(state.film.profile.get_cache_dir(), storage + "/LUTs/film/cache");
    EXPECT_EQ(state.film.profile.id_hash, hash(film_id));
    // Not resolved (the input space is not a camera's), and so tied to no file at all.
    const State::CLutFile& camera = state.input.camera.profile;
    EXPECT_EQ(camera.get_path(), "");
    EXPECT_EQ(camera.get_cache_dir(), "");
    // The hash is made from the identifier even for a reference that is not resolved; the 7 in the
    // preset is dropped.
    EXPECT_EQ(camera.id_hash, hash("unknown-camera"));
    EXPECT_FALSE(camera.is_exist);
}

TEST_F(Presets, UnknownFilmProfileInAPresetAppliesNoFile) {
    Json preset = Json::parse(golden_text());
    Json& film = preset["state"]["film"]["profile"];
    film["id"] = "agfa-gone";
    // The path of a LUT file that does exist in the storage folder. The unknown identifier must
    // still end with no file, whatever the preset names.
    film["local_path"] = "/LUTs/film/" + std::to_string(hash(film_id)) + ".mlut";
    film["is_exist"] = true;
    State state;
    EXPECT_EQ(restore(state, preset.dump()).message(), film_not_found);
    EXPECT_EQ(state.film.profile.id, "agfa-gone");
    EXPECT_EQ(state.film.profile.local_path, "");
    EXPECT_FALSE(state.film.profile.is_exist);
}

TEST_F(Presets, InputSpaceIsTakenFromTheListByItsIdentifier) {
    Json preset = Json::parse(golden_text());
    preset["state"]["input"]["space.id"] = "rec_2020_g22";
    preset["state"]["input"]["space.name"] = "Renamed";
    State state;
    (void)restore(state, preset.dump());
    // The whole entry is taken, so the name is the list's "Rec.2020" and not "Renamed".
    EXPECT_EQ(state.input.space, inputs->get_source_by_index(0));

    preset["state"]["input"]["space.id"] = "not_listed";
    (void)restore(state, preset.dump());
    // The state still held the listed space from the restore before. An identifier not in the list
    // replaces it with a default space.
    EXPECT_EQ(state.input.space, _TSLN_StreamSpace_());
}

TEST_F(Presets, UnreadablePresetsLeaveTheStateAsItWas) {
    State state;
    state.grain.amount.value = 35;
    // A resolved film and a changed grain amount give the state something to lose if a failed
    // restore wrote part of it.
    ASSERT_FALSE(state.update_film_profile(film_id, *user));
    const State before = state;
    for (const std::string& text : {std::string("{\"state\": {"), std::string("[]"), std::string()}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(restore(state, text).value(), 400);
        EXPECT_EQ(state, before);
    }
    std::istringstream in(golden_text());
    // The document is valid here and the missing list of spaces is the cause. It is refused like
    // an unreadable document, with 400 and the state unchanged.
    const Error error = state.restore(in, *user, nullptr);
    EXPECT_EQ(error.value(), 400);
    EXPECT_THAT(error.message(), HasSubstr("input stream spaces"));
    EXPECT_EQ(state, before);
}

}  // namespace
}  // namespace tamsolen
