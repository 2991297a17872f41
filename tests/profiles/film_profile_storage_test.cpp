/*
 * Exercises the film profile store: which profiles it offers, how it looks them up, and how it
 * keeps the profile and key frames chosen for numbered instances. Tests fill a database through
 * the fixtures and open a store on the folder, read only or writable. A writable store checks on
 * opening that each profile has its LUT file and numbers the offered list, so a test that needs
 * existing profiles there calls write_lut first. One test points the print store at a file of its
 * own in the same folder.
 */
#include "profiles/film_profile_storage.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "fixtures/lut_files.h"
#include "fixtures/profile_databases.h"
#include "store_test_support.h"

namespace {

using namespace tamsolen;
using fixtures::DatabaseShape;
using fixtures::film_profile;
using platform::film::ProfileStorage;

constexpr const char* film_db = "film_profiles_1_3.db";

class FilmStore : public tamsolen::testing::TemporaryFolder {
  protected:
    // The base class comes first because dir_ is used below. The variable is removed since it
    // would add unpublished profiles to the lists.
    void SetUp() override {
        TemporaryFolder::SetUp();
        ::unsetenv("TAMSOLEN_TEST_MODE_PROFILES");
        std::filesystem::create_directories(dir_ + "/LUTs/film");
    }

    std::string db() const { return path(film_db); }

    // Writes the profile's LUT file where its local path points.
    void write_lut(const common::profile::ProfileInfo& profile) {
        // Of the profile only local_path is used, so callers may leave the caption empty. The path
        // is appended to dir_ as it is and has to bring its own leading slash.
        auto file = fixtures::film_lut_file(fixtures::test_key(), 1);
        fixtures::write_text_file(dir_ + profile.local_path, fixtures::lut_packet(file));
    }

    // Three rows are special: agfa-x is unpublished, ilford-hp5 is not for video and gone is not
    // actual. No LUT files are written here, so a writable store opened straight afterwards
    // withdraws the profiles.
    void fill() {
        fixtures::create_film_database(db());
        fixtures::insert_film_profile(db(), film_profile("kodak-5207", "Vision3 250D", 1, true));
        fixtures::insert_film_profile(db(), film_profile("fuji-eterna", "Eterna", 3, true));
        fixtures::insert_film_profile(db(), film_profile("agfa-x", "Agfa", 1, false));
        fixtures::insert_film_profile(db(), film_profile("ilford-hp5", "HP5", 1, true, false));
        fixtures::insert_film_profile(db(), film_profile("Zeiss", "Zeiss", 1, true));
        fixtures::insert_film_profile(db(), film_profile("gone", "Gone", 1, true), {.is_actual = false});
    }
};

TEST_F(FilmStore, OfferedListIsActualPublishedVideoProfilesById) {
    fill();
    const ProfileStorage store(dir_, true);
    // Upper case sorts before lower case here, so Zeiss precedes fuji-eterna.
    EXPECT_EQ(store.get_ids(-1), (std::vector<std::string>{"Zeiss", "fuji-eterna", "kodak-5207"}));
    ::setenv("TAMSOLEN_TEST_MODE_PROFILES", "", 1);
    // The store was opened before the variable was set and still follows it: the mode is read with
    // the query, not kept from the opening.
    EXPECT_EQ(store.get_ids(-1), (std::vector<std::string>{"Zeiss", "agfa-x", "fuji-eterna", "kodak-5207"}));
}

TEST_F(FilmStore, LookupsIgnorePublicationButNotActuality) {
    fill();
    const ProfileStorage store(dir_, true);
    // Unlike the camera store, this one finds an unpublished profile by id outside test mode.
    EXPECT_EQ(store.get_by_id("agfa-x", -1)->caption, "Agfa");
    EXPECT_EQ(store.get_by_id("ilford-hp5", -1)->caption, "HP5");
    const auto gone = store.get_by_id("gone", -1);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().value(), 502);
    EXPECT_EQ(gone.error().message(), "Film profile has not been found...");
    // The row exists, but its version does not satisfy a request for 34.
    EXPECT_FALSE(store.get_by_id("kodak-5207", 34));
}

TEST_F(FilmStore, HigherRevisionWins) {
    fill();
    // Both revisions are now in the table under one id, and the lookup has to choose between them.
    fixtures::insert_film_profile(db(), film_profile("kodak-5207", "Vision3 250D rev 2", 2, true));
    const ProfileStorage store(dir_, true);
    EXPECT_EQ(store.get_by_id("kodak-5207", -1)->revision, 2);
}

TEST_F(FilmStore, MissingDatabaseInAReadOnlyStore) {
    const ProfileStorage store(dir_, true);
    EXPECT_TRUE(store.get_ids(-1).empty());
    EXPECT_EQ(store.get_by_id("kodak-5207", -1).error().value(), 400);
    // Positions start at 0, so -1 stands for a profile that has none.
    EXPECT_EQ(store.get_index(film_profile("kodak-5207", "", 1, true)), -1);
    EXPECT_FALSE(std::filesystem::exists(db()));
}

// Every read of a store whose file cannot answer gives its failure value; none throws.
TEST_F(FilmStore, UnreadableDatabaseGivesEmptyListsErrorsAndDefaults) {
    for (const DatabaseShape shape : {DatabaseShape::table_less, DatabaseShape::empty_file}) {
        std::filesystem::remove(db());
        fixtures::create_film_database(db(), shape);
        const ProfileStorage store(dir_, true);
        // Adds the shape to each failure message of this pass, which the checks below do not name
        // themselves.
        SCOPED_TRACE(shape == DatabaseShape::table_less ? "table-less" : "empty file");
        EXPECT_TRUE(store.get_ids(-1).empty());
        EXPECT_FALSE(store.get_by_id("kodak-5207", -1));
        EXPECT_EQ(store.get_index(film_profile("kodak-5207", "", 1, true)), -1);
        EXPECT_FALSE(store.get_by_index(0, -1));
        EXPECT_FALSE(store.get_for(1));
        EXPECT_FALSE(store.get_at(1, 1.0));
        EXPECT_TRUE(store.get_keys(1).empty());
        EXPECT_FALSE(store.need_keys_update(1));
        // The fallback is a positive value, not 0 or -1, so callers cannot recognise a failed read
        // by it.
        EXPECT_GT(store.get_last_update(), 0);
    }
}

TEST_F(FilmStore, ReadOnlyStoreRefusesWritesAndLeavesItsFileByteIdentical) {
    fill();
    const std::string before = file_bytes(db());
    ProfileStorage store(dir_, true);
    const auto profile = film_profile("new", "New", 1, true);
    // Building the list runs all six writes before the first check, so one that got through would
    // also show in the byte comparison at the end.
    for (const Error& error :
         {store.add(profile, false), store.set_for(1, profile), store.set_at(1, 1.0, profile),
          store.delete_for(1), store.delete_keys(1), store.make_keys_updated(1)}) {
        EXPECT_EQ(error.value(), 504);
        EXPECT_EQ(error.message(), "Profile db is read only");
    }
    store.get_ids(-1);
    EXPECT_EQ(file_bytes(db()), before);
}

TEST_F(FilmStore, PrintStoreUsesItsOwnFile) {
    fixtures::create_film_database(path("print_profiles_1_3.db"));
    // The print store reads the same table layout as the film store; only the file name differs.
    fixtures::insert_film_profile(path("print_profiles_1_3.db"), film_profile("kodak-2383", "2383", 1, true));
    const platform::print::ProfileStorage print(dir_, true);
    EXPECT_EQ(print.get_ids(-1), std::vector<std::string>{"kodak-2383"});
    EXPECT_EQ(print.get_db_path(), dir_ + "/print_profiles_1_3.db");
}

TEST_F(FilmStore, StartUpCheckMarksProfilesWithoutLutFilesAndNumbersTheList) {
    fill();
    // Zeiss gets no file and should therefore disappear. The file for agfa-x does not make it
    // offered, as it remains unpublished.
    for (const char* id : {"kodak-5207", "fuji-eterna", "agfa-x"}) write_lut(film_profile(id, "", 1, true));
    const ProfileStorage store(dir_, false);
    EXPECT_EQ(store.get_ids(-1), (std::vector<std::string>{"fuji-eterna", "kodak-5207"}));
    EXPECT_FALSE(store.get_by_id("Zeiss", -1));
    EXPECT_EQ(store.get_index(film_profile("Zeiss", "", 1, true)), -1);
    // Numbers follow the offered list from 0. Although agfa-x sorts first and has its file, it
    // takes no number, so fuji-eterna is 0 and kodak-5207 is 1.
    EXPECT_EQ(store.get_index(film_profile("fuji-eterna", "", 1, true)), 0);
    EXPECT_EQ(store.get_index(film_profile("kodak-5207", "", 1, true)), 1);
    EXPECT_EQ(store.get_by_index(1, -1)->id, "kodak-5207");

    // The expand attributes missing from the records come from their LUT files.
    const auto kodak = store.get_by_id("kodak-5207", -1);
    ASSERT_TRUE(kodak);
    // The mode 2 and the impact 0.75 are tied to what film_lut_file writes; a change there has to
    // be repeated here.
    EXPECT_EQ(kodak->expand_mode, 2);
    EXPECT_FLOAT_EQ(kodak->expand_impact, 0.75f);
}

TEST_F(FilmStore, AddKeepsAnActualRowUnlessForcedAndReplacesOlderRevisions) {
    fixtures::create_film_database(db());
    ProfileStorage store(dir_, false);
    const auto first = film_profile("kodak-5207", "Vision3", 2, true);
    // No LUT file exists for these profiles: add accepts them without one, and the check belongs
    // to the opening of the store.
    ASSERT_FALSE(store.add(first, false));
    ASSERT_FALSE(store.add(film_profile("agfa", "Agfa", 1, true), false));

    // Looks at the table through a connection of its own, since the store's lists would hide rows
    // that are not offered. It returns the number of rows and the highest index.
    auto count_rows = [&] {
        sql::Database db(this->db(), sql::OpenMode::read_only);
        sql::Statement count = db.prepare("SELECT COUNT(*), MAX(\"index\") FROM profiles");
        // An aggregate query without grouping yields exactly one row, even for an empty table.
        count.step();
        return std::pair{count.column_int64(0), count.column_int64(1)};
    };
    const auto before = count_rows();
    auto changed_caption = first;
    changed_caption.caption = "changed";
    ASSERT_FALSE(store.add(changed_caption, false));  // same revision: kept as it is
    EXPECT_EQ(count_rows(), before);
    EXPECT_EQ(store.get_by_id("kodak-5207", -1)->caption, "Vision3");

    ASSERT_FALSE(store.add(changed_caption, true));
    EXPECT_EQ(count_rows().first, before.first);
    // The count is unchanged but the highest index has grown, so the forced add put in a new row
    // in place of the old one.
    EXPECT_GT(count_rows().second, before.second);
    EXPECT_EQ(store.get_by_id("kodak-5207", -1)->caption, "changed");

    ASSERT_FALSE(store.add(film_profile("kodak-5207", "Vision3 rev 3", 3, true), false));
    // One row for agfa and one for revision 3; revision 2 is gone from the table, not just hidden.
    EXPECT_EQ(count_rows().first, 2);
    EXPECT_EQ(store.get_by_id("kodak-5207", -1)->revision, 3);
    // The argument still carries revision 2 while revision 3 is stored, so the position is found
    // without regard to the revision.
    EXPECT_EQ(store.get_index(first), 1);
    EXPECT_EQ(store.get_index(film_profile("agfa", "", 1, true)), 0);
}

TEST_F(FilmStore, OldSchemaKeepsItsRowsAfterSynchronisation) {
    fixtures::create_film_database(db(), DatabaseShape::old_schema);
    for (const char* id : {"a", "b"}) {
        const auto profile = film_profile(id, id, 1, true);
        fixtures::insert_film_profile(db(), profile, {}, DatabaseShape::old_schema);
        // Without its file the profile would be withdrawn when the store opens, and the test could
        // not tell that from a row lost with the old schema.
        write_lut(profile);
    }
    ProfileStorage store(dir_, false);
    EXPECT_EQ(store.get_ids(-1), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(store.set_at(1, 2.0, film_profile("a", "", 1, true)));  // the key-frame table is there now
}

TEST_F(FilmStore, KeyFramesAndInstanceSelection) {
    fill();
    write_lut(film_profile("fuji-eterna", "", 1, true));
    write_lut(film_profile("kodak-5207", "", 1, true));
    ProfileStorage store(dir_, false);
    const auto kodak = film_profile("kodak-5207", "", 1, true);
    const auto fuji = film_profile("fuji-eterna", "", 1, true);

    ASSERT_FALSE(store.set_at(7, 1.00001, kodak));
    ASSERT_FALSE(store.set_at(7, 1.00004, fuji));  // the same key time: replaces the first
    ASSERT_FALSE(store.set_at(7, 2.5, kodak));
    // The same time under another instance: it must survive when the keys of instance 7 are
    // deleted.
    ASSERT_FALSE(store.set_at(8, 1.0, kodak));
    // Times are rounded when stored: 1.00001 and 1.00004 both become 1.0 and share one key, so
    // three calls leave two keys.
    EXPECT_EQ(store.get_keys(7), (std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(store.get_at(7, 1.0)->id, "fuji-eterna");
    const auto none = store.get_at(7, 3.0);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "Profile has not been found...");
    ASSERT_FALSE(store.delete_keys(7));
    EXPECT_TRUE(store.get_keys(7).empty());
    EXPECT_EQ(store.get_keys(8).size(), 1u);

    // Key frames and the selected profile are separate: setting keys for instance 7 has not
    // selected anything for it.
    EXPECT_EQ(store.get_for(7).error().value(), 502);
    ASSERT_FALSE(store.set_for(7, kodak));
    // A second selection replaces the first, so an instance holds one profile at a time.
    ASSERT_FALSE(store.set_for(7, fuji));
    EXPECT_EQ(store.get_for(7)->id, "fuji-eterna");
    ASSERT_FALSE(store.delete_for(7));
    EXPECT_FALSE(store.get_for(7));
}

// A time without a key is refused, never wrapped to a huge key that could meet another one.
TEST_F(FilmStore, KeyFramesRefuseTimesThatHaveNoKey) {
    fill();
    write_lut(film_profile("kodak-5207", "", 1, true));
    ProfileStorage store(dir_, false);
    const auto kodak = film_profile("kodak-5207", "", 1, true);
    // The value -1e-9 would round to 0 but is refused, so the sign counts before rounding. NaN
    // fails every ordered comparison, so a plain time < 0 would let it pass. The limit lies
    // between 1e15, accepted below, and 2e15.
    const double no_keys[] = {-0.5,
                              -1e-9,
                              std::nan(""),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              2e15};
    for (const double time : no_keys) {
        const Error set = store.set_at(7, time, kodak);
        EXPECT_EQ(set.value(), 503) << time;
        EXPECT_NE(set.message().find("is not a time of the time line"), std::string::npos) << set.message();
        // Reading has to refuse the time with the same 503, not with the 502 of a key that is
        // simply absent.
        const auto got = store.get_at(7, time);
        ASSERT_FALSE(got) << time;
        EXPECT_EQ(got.error().value(), 503) << time;
    }
    // A refused time must not leave a row behind.
    EXPECT_TRUE(store.get_keys(7).empty());
    // The first and the last times that have keys.
    ASSERT_FALSE(store.set_at(7, 0.0, kodak));
    ASSERT_FALSE(store.set_at(7, 1e15, kodak));
    std::vector<double> keys = store.get_keys(7);
    // Sorted here so that the check does not depend on the order in which get_keys returns them.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<double>{0.0, 1e15}));
}

TEST_F(FilmStore, KeysNeedAnUpdateWhenProfilesChangedAfterThem) {
    fill();
    ProfileStorage store(dir_, false);
    const auto kodak = film_profile("kodak-5207", "", 1, true);
    // Without a row for the instance there is nothing to be out of date, so the answer is false
    // and not an error.
    EXPECT_FALSE(store.need_keys_update(3));  // no instance row
    ASSERT_FALSE(store.set_for(3, kodak));
    {
        sql::Database db(this->db(), sql::OpenMode::read_write_create);
        // Sets the stamp of the instance back to a time before the profiles changed, which makes
        // its keys outdated without any waiting.
        db.execute("UPDATE instance SET updated_at = 100");
    }
    EXPECT_TRUE(store.need_keys_update(3));
    ASSERT_FALSE(store.make_keys_updated(3));
    // The profiles did not change in between: make_keys_updated has renewed the stamp of the
    // instance.
    EXPECT_FALSE(store.need_keys_update(3));
    EXPECT_GE(store.get_last_update(), 1700000000);
}

TEST_F(FilmStore, FailedAddLeavesTheOldRows) {
    fill();
    for (const char* id : {"kodak-5207", "fuji-eterna"}) write_lut(film_profile(id, "", 1, true));
    ProfileStorage store(dir_, false);
    // Taken after the opening, so that profiles withdrawn by the start-up check do not count as a
    // change made by the failed add.
    const auto before = store.get_ids(-1);
    {
        // A trigger stands in for a failure half-way through the write.
        sql::Database db(this->db(), sql::OpenMode::read_write_create);
        // The trigger fires after the insert, when the write has already begun. ABORT undoes only
        // the failing statement, so the store itself has to roll back anything it did before. It
        // is created once the store is open and leaves the start-up work alone.
        db.execute(
            "CREATE TRIGGER fail AFTER INSERT ON profiles BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    }
    const Error failed = store.add(film_profile("kodak-5207", "rev 9", 9, true), false);
    EXPECT_EQ(failed.value(), 400);
    // The database's own text reaches the caller unchanged, under the general value 400.
    EXPECT_EQ(failed.message(), "disk trouble");
    EXPECT_EQ(store.get_ids(-1), before);
    // Revision 1 must still be there: add replaces older revisions, and losing it without gaining
    // revision 9 would leave no profile at all.
    EXPECT_EQ(store.get_by_id("kodak-5207", -1)->revision, 1);
}

}  // namespace
