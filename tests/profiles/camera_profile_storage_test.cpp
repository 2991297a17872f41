/*
 * Runs the camera profile store against real database files and checks its lists, lookups, error
 * values and effect on the file. The fixtures write rows directly, without the store, and a
 * ProfileStorage is then opened on the folder, read only with true or writable with false. Opening
 * a writable store already changes the file, by filling hashes and renewing an old schema, so the
 * rows have to be in place before it. Unpublished rows become visible through an environment
 * variable, which tests set and SetUp removes.
 */
#include "profiles/camera_profile_storage.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "fixtures/profile_databases.h"
#include "store_test_support.h"

namespace {

using namespace tamsolen;
using fixtures::camera_profile;
using fixtures::DatabaseShape;
using platform::camera::ProfileStorage;

// The store is given only the folder, so the fixtures must write to the file name it looks for by
// itself.
constexpr const char* db_name = "camera_profile_1_3.db";

class CameraStore : public tamsolen::testing::TemporaryFolder {
  protected:
    // The environment is shared by the whole process: a variable left by an earlier test or by the
    // shell would make unpublished rows appear.
    void SetUp() override {
        TemporaryFolder::SetUp();
        ::unsetenv("TAMSOLEN_TEST_MODE_PROFILES");
    }

    std::string db() const { return path(db_name); }

    // Vendors named b, A and a (published) and c (not); arri's models; five profiles of arri's Alexa.
    void fill_catalogue() {
        fixtures::create_camera_database(db());
        // The expected order is by name: red, sony, arri, canon. It matches neither the order of
        // insertion nor that of the ids, so a missing sort shows.
        for (const auto& [id, name, published] :
             {std::tuple{"arri", "b", true}, std::tuple{"red", "A", true}, std::tuple{"sony", "a", true},
              std::tuple{"canon", "c", false}}) {
            camera::Vendor vendor;
            vendor.id = id;
            vendor.name = name;
            fixtures::insert_vendor(db(), vendor, published);
        }
        for (const auto& [id, name, published] :
             {std::tuple{"alexa", "Alexa", true}, std::tuple{"amira", "Amira", true},
              std::tuple{"mini", "0mini", false}}) {
            camera::Model model;
            model.id = id;
            model.name = name;
            model.vendor_id = "arri";
            fixtures::insert_model(db(), model, published);
        }
        fixtures::insert_camera_profile(db(), camera_profile("logc", "arri", "alexa", "logc", "LogC", true));
        fixtures::insert_camera_profile(db(), camera_profile("raw", "arri", "alexa", "raw", "ARRIRAW", true));
        // The last argument marks the profile as not for video, which keeps it out of the lists
        // though a lookup by id finds it.
        fixtures::insert_camera_profile(
            db(), camera_profile("photo", "arri", "alexa", "photo", "Photo", true, false));
        fixtures::insert_camera_profile(db(), camera_profile("beta", "arri", "alexa", "beta", "Beta", false));
        // Version 0 is listed as long as no version is asked for, and drops out at 33.
        fixtures::insert_camera_profile(db(), camera_profile("old", "arri", "alexa", "old", "Old", true),
                                        {.db_version = 0});
    }
};

template <class Record>
std::vector<std::string> ids_of(const std::vector<Record>& records) {
    std::vector<std::string> ids;
    for (const auto& record : records) ids.push_back(record.id);
    return ids;
}

// One mode of the store with the ids each query should give, in order. The field list holds the
// result without a version filter, list_33 the one for version 33.
struct ListCase {
    const char* name;
    bool test_mode;
    std::vector<std::string> vendors, models, ids, list, list_33;
};

TEST_F(CameraStore, QueriesReturnTheirRowsInOrder) {
    fill_catalogue();
    const ListCase cases[] = {
        {"published only",
         false,
         {"red", "sony", "arri"},
         {"alexa", "amira"},
         {"raw", "logc", "old"},
         {"raw", "logc", "old"},
         {"raw", "logc"}},
        {"test mode",
         true,
         {"red", "sony", "arri", "canon"},
         {"mini", "alexa", "amira"},
         {"raw", "beta", "logc", "old"},
         {"raw", "beta", "logc", "old"},
         {"raw", "beta", "logc"}},
    };
    for (const auto& c : cases) {
        // Set before the store is opened, and removed at the end of the pass so that a later case
        // starts without it.
        if (c.test_mode) ::setenv("TAMSOLEN_TEST_MODE_PROFILES", "", 1);
        const ProfileStorage store(dir_, true);
        EXPECT_EQ(ids_of(store.get_vendors()), c.vendors) << c.name;
        EXPECT_EQ(ids_of(store.get_models("arri")), c.models) << c.name;
        EXPECT_TRUE(store.get_models("").empty()) << c.name;
        EXPECT_EQ(store.get_ids(), c.ids) << c.name;
        // Profiles come back by caption, not by id: ARRIRAW, Beta, LogC, Old gives raw, beta,
        // logc, old.
        EXPECT_EQ(ids_of(store.get_list("arri", "alexa", -1)), c.list) << c.name;
        EXPECT_EQ(ids_of(store.get_list("arri", "alexa", 33)), c.list_33) << c.name;
        // Version -1 means no filter. The rows with the fixture's default version pass at 33, but
        // none does at 34.
        EXPECT_TRUE(store.get_list("arri", "alexa", 34).empty()) << c.name;
        ::unsetenv("TAMSOLEN_TEST_MODE_PROFILES");
    }
}

TEST_F(CameraStore, LookupsByIdAndFormat) {
    fill_catalogue();
    const ProfileStorage store(dir_, true);
    const auto photo = store.get_by_id("photo", -1);  // not for video, still found
    ASSERT_TRUE(photo) << photo.error().message();
    EXPECT_EQ(photo->caption, "Photo");
    // The expected path comes from a profile that shares only the id, so this relies on the
    // fixture deriving local_path from the id.
    EXPECT_EQ(photo->local_path, camera_profile("photo", "", "", "", "", true).local_path);

    // An unpublished profile is reported exactly like one that does not exist.
    const auto beta = store.get_by_id("beta", -1);
    ASSERT_FALSE(beta);
    EXPECT_EQ(beta.error().value(), 502);
    EXPECT_EQ(beta.error().message(), "Camera profile has not been found...");

    EXPECT_EQ(store.get_by_format_id("raw", -1)->id, "raw");
    const auto none = store.get_by_format_id("nope", -1);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().value(), 502);
    EXPECT_EQ(none.error().message(), "Canera profile has not been found...");

    ::setenv("TAMSOLEN_TEST_MODE_PROFILES", "1", 1);
    // The variable stays set when the test ends; the next SetUp of this fixture removes it.
    EXPECT_TRUE(ProfileStorage(dir_, true).get_by_id("beta", -1));
}

TEST_F(CameraStore, ReadOnlyStoreLeavesItsFileByteIdentical) {
    fill_catalogue();
    // Read before the store is opened, so that a write made by the opening itself is caught as
    // well.
    const std::string before = file_bytes(db());
    ProfileStorage store(dir_, true);
    store.get_vendors();
    store.get_ids();
    (void)store.get_by_id("logc", -1);
    const Error added = store.add(camera_profile("new", "arri", "alexa", "new", "New", true), false);
    EXPECT_EQ(added.value(), 504);
    EXPECT_EQ(added.message(), "Profile db is read only");
    EXPECT_EQ(store.update_references(camera::References()).value(), 504);
    EXPECT_EQ(file_bytes(db()), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no journal left either
}

TEST_F(CameraStore, MissingOrTablelessDatabaseGivesEmptyListsAndErrors) {
    for (const char* shape : {"missing", "empty file", "table-less"}) {
        // All shapes use the same path, so the file of the previous pass has to go first. The
        // "missing" case creates nothing afterwards.
        std::filesystem::remove(db());
        if (std::string(shape) == "empty file")
            fixtures::create_camera_database(db(), DatabaseShape::empty_file);
        if (std::string(shape) == "table-less")
            fixtures::create_camera_database(db(), DatabaseShape::table_less);
        const ProfileStorage store(dir_, true);
        EXPECT_TRUE(store.get_vendors().empty()) << shape;
        EXPECT_TRUE(store.get_models("arri").empty()) << shape;
        EXPECT_TRUE(store.get_ids().empty()) << shape;
        EXPECT_TRUE(store.get_list("arri", "alexa", -1).empty()) << shape;
        const auto found = store.get_by_id("logc", -1);
        ASSERT_FALSE(found) << shape;
        // A database that cannot answer gives 400, while a row that is not there gives 502.
        EXPECT_EQ(found.error().value(), 400) << shape;
        // A read-only store must not create the file it fails to find.
        EXPECT_EQ(std::filesystem::exists(db()), std::string(shape) != "missing") << shape;
    }
}

TEST_F(CameraStore, OneUndecodableRowEmptiesTheList) {
    fill_catalogue();
    fixtures::insert_broken_camera_profile(db(), "broken",
                                           camera_profile("", "arri", "alexa", "", "Broken", true));
    const ProfileStorage store(dir_, true);
    // A row that cannot be decoded discards the whole list, with no partial result, yet lookups of
    // other rows go on working.
    EXPECT_TRUE(store.get_list("arri", "alexa", -1).empty());
    EXPECT_EQ(store.get_by_id("broken", -1).error().value(), 400);
    EXPECT_TRUE(store.get_by_id("logc", -1));
}

TEST_F(CameraStore, WritableStoreFillsMissingHashesOfOlderRows) {
    fixtures::create_camera_database(db());
    fixtures::insert_camera_profile(db(), camera_profile("a", "v", "m", "fa", "A", true),
                                    {.hash_filled = false});
    fixtures::insert_camera_profile(db(), camera_profile("b", "v", "m", "fb", "B", true),
                                    {.db_version = 34, .hash_filled = false});
    // Opening for writing fills in the hash of "a" but leaves "b", whose version is 34, without
    // one, so only "a" can be found.
    const ProfileStorage store(dir_, false);
    EXPECT_TRUE(store.get_by_id("a", -1));
    EXPECT_FALSE(store.get_by_id("b", -1));
}

TEST_F(CameraStore, OldSchemaKeepsItsRowsAfterSynchronisation) {
    // The inserts below must name the same shape as the file, because they write to the old
    // columns.
    fixtures::create_camera_database(db(), DatabaseShape::old_schema);
    fixtures::insert_camera_profile(db(), camera_profile("a", "v", "m", "fa", "A", true), {},
                                    DatabaseShape::old_schema);
    fixtures::insert_camera_profile(db(), camera_profile("b", "v", "m", "fb", "B", true), {},
                                    DatabaseShape::old_schema);
    const ProfileStorage store(dir_, false);
    EXPECT_EQ(store.get_ids(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(store.get_by_id("b", -1));
}

TEST_F(CameraStore, AddReplacesTheProfileOfTheSameTripleAndPublishesItsVendor) {
    fill_catalogue();
    ProfileStorage store(dir_, false);
    // Vendor, model and format are those of the existing "logc" row and only the id differs, so
    // the old row has to vanish.
    auto replacement = camera_profile("logc-v2", "arri", "alexa", "logc", "LogC 2", true);
    // An Error is true when something failed, so ASSERT_FALSE on a write expects success. Lookup
    // results are the other way round: true when found.
    ASSERT_FALSE(store.add(replacement, false));
    EXPECT_FALSE(store.get_by_id("logc", -1));
    EXPECT_EQ(store.get_by_id("logc-v2", -1)->caption, "LogC 2");

    // A vendor that only has an unpublished profile is withdrawn, one with a published one shown.
    ASSERT_FALSE(store.add(camera_profile("c1", "canon", "c300", "clog", "C-Log", true), false));
    // Adding a published profile makes canon visible. The vendors red and sony have no profiles
    // and still stay, so add does not touch the other vendors.
    EXPECT_EQ(ids_of(store.get_vendors()), (std::vector<std::string>{"red", "sony", "arri", "canon"}));
}

TEST_F(CameraStore, TextWithQuotesAndSqlIsStoredAndFoundAsText) {
    fill_catalogue();
    ProfileStorage store(dir_, false);
    // Pasted into a statement, this text would end the string literal and drop the table. The
    // lookups below succeed only if it is passed as a value.
    const std::string hostile = "x'); DROP TABLE profiles; --\"";
    ASSERT_FALSE(store.add(camera_profile(hostile, "arri", "alexa", hostile, hostile, true), false));
    const auto found = store.get_by_id(hostile, -1);
    ASSERT_TRUE(found) << found.error().message();
    EXPECT_EQ(found->caption, hostile);
    EXPECT_EQ(store.get_by_format_id(hostile, -1)->id, hostile);
    // The four are raw, logc, old and the new one; photo is not for video and beta is unpublished.
    EXPECT_EQ(store.get_ids().size(), 4u);
}

TEST_F(CameraStore, UpdateReferencesReplacesTheCatalogue) {
    fill_catalogue();
    ProfileStorage store(dir_, false);
    camera::References references;
    // The id arri comes twice, and the first entry wins: the name is expected to be "ARRI", not
    // "duplicate".
    for (const auto& [id, name] :
         {std::pair{"arri", "ARRI"}, std::pair{"arri", "duplicate"}, std::pair{"kinefinity", "K"}}) {
        camera::Vendor vendor;
        vendor.id = id;
        vendor.name = name;
        references.vendors.push_back(vendor);
    }
    camera::Model alexa;
    alexa.id = "alexa";
    alexa.name = "Alexa";
    alexa.vendor_id = "arri";
    references.models.push_back(alexa);
    // The format "old" is left out, which withdraws the published profile that uses it.
    for (const char* id : {"logc", "raw"}) {
        camera::Format format;
        format.id = id;
        format.name = id;
        format.vendor_id = "arri";
        references.formats.push_back(format);
    }
    ASSERT_FALSE(store.update_references(references));

    const auto vendors = store.get_vendors();  // kinefinity has no profile: stays unpublished
    ASSERT_EQ(vendors.size(), 1u);
    EXPECT_EQ(vendors[0].name, "ARRI");
    EXPECT_EQ(ids_of(store.get_models("arri")), std::vector<std::string>{"alexa"});
    // Profiles whose format is gone are withdrawn.
    EXPECT_EQ(store.get_ids(), (std::vector<std::string>{"raw", "logc"}));
}

TEST_F(CameraStore, FailedUpdateLeavesTheOldRows) {
    fill_catalogue();
    ProfileStorage store(dir_, false);
    {
        // The local variable hides the member function of the same name, hence this->. The block
        // closes this connection before the store writes.
        sql::Database db(this->db(), sql::OpenMode::read_write_create);
        db.execute("DROP TABLE formats");
    }
    camera::References references;
    references.vendors.push_back(camera::Vendor(nlohmann::json{{"id", "new"}, {"name", "New"}}));
    const Error failed = store.update_references(references);
    EXPECT_EQ(failed.value(), 400);
    // With one table gone the update fails part of the way, and whatever it had already written
    // must be rolled back.
    EXPECT_EQ(ids_of(store.get_vendors()), (std::vector<std::string>{"red", "sony", "arri"}));
    EXPECT_EQ(ids_of(store.get_models("arri")), (std::vector<std::string>{"alexa", "amira"}));
}

}  // namespace
