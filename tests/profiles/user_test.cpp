/*
 * Checks where a User places its folders, LUT files and profile databases, and how the number
 * passed to its constructor decides which stores are read-only. The fixture points XDG_DATA_HOME
 * at the temporary folder before a test body constructs a User, and the expected storage paths
 * start from that folder. LUT file names are the decimal get_hash of the given name, computed here
 * with the same function.
 */
#include "profiles/user.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "profiles/profile_info_protocol.h"
#include "store_test_support.h"

namespace {

using tamsolen::platform::User;

class UserObject : public tamsolen::testing::TemporaryFolder {
  protected:
    void SetUp() override {
        // The base SetUp has to run first because it fills dir_, which the next line exports.
        TemporaryFolder::SetUp();
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    }
};

constexpr const char* app_id = "com.example.tamsolen.breath.v6";

TEST_F(UserObject, FoldersAndLutPathsLieInTheStorageFolder) {
    const User user(app_id, 12);
    const std::string storage = user.get_storage_dir();
    EXPECT_EQ(storage, dir_ + "/" + app_id);
    const std::string hash = std::to_string(tamsolen::network::ProfileInfoProtocol::get_hash("x"));

    // With true the path starts at /LUTs and leaves out the storage folder; with false the storage
    // folder comes in front.
    EXPECT_EQ(user.get_film_lut_path("x", true), "/LUTs/film/" + hash + ".mlut");
    EXPECT_EQ(user.get_film_lut_path("x", false), storage + "/LUTs/film/" + hash + ".mlut");
    EXPECT_EQ(user.get_print_lut_path("x", true), "/LUTs/print/" + hash + ".mlut");
    EXPECT_EQ(user.get_camera_lut_path("x", false), storage + "/LUTs/camera/" + hash + ".clut");
    EXPECT_EQ(user.get_camera_luts_dir(true), "/LUTs/camera");
    EXPECT_EQ(user.get_camera_cache_dir(), storage + "/LUTs/camera/cache");
    EXPECT_EQ(user.get_film_cache_dir(), storage + "/LUTs/film/cache");
    EXPECT_EQ(user.get_print_cache_dir(), storage + "/LUTs/print/cache");
    EXPECT_EQ(user.get_print_profile_storage().get_db_path(), storage + "/print_profiles_1_3.db");
    EXPECT_EQ(user.get_film_profile_storage().get_db_path(), storage + "/film_profiles_1_3.db");
}

// A class that moves the folders moves the LUT paths with them.
class MovedUser : public User {
  public:
    using User::User;
    std::string get_film_luts_dir(bool) const override { return "/elsewhere"; }
};

TEST_F(UserObject, LutPathsFollowAnOverriddenFolder) {
    const MovedUser user(app_id, 12);
    // The override ignores its argument, so /elsewhere can appear here only if the path is built
    // through a virtual call to get_film_luts_dir.
    EXPECT_EQ(
        user.get_film_lut_path("x", true),
        "/elsewhere/" + std::to_string(tamsolen::network::ProfileInfoProtocol::get_hash("x")) + ".mlut");
}

TEST_F(UserObject, MaskChoosesWhichStoresAreReadOnly) {
    struct Case {
        int mask;
        bool camera, film;
    };
    // Bit 8 stands for the camera store and bit 4 for the film and print stores together. So 12 =
    // 8 + 4 makes them all read-only, 8 only the camera store, and 0 none.
    for (const Case c :
         {Case{12, true, true}, Case{0, false, false}, Case{8, true, false}, Case{4, false, true}}) {
        const User user(app_id, c.mask);
        EXPECT_EQ(user.get_camera_profile_storage().is_read_only(), c.camera) << c.mask;
        EXPECT_EQ(user.get_film_profile_storage().is_read_only(), c.film) << c.mask;
        EXPECT_EQ(user.get_print_profile_storage().is_read_only(), c.film) << c.mask;
    }
}

TEST_F(UserObject, ReadOnlyStoresCreateNoDatabase) {
    const User user(app_id, 12);
    // The queries come before the file checks, so a database created on first use would be noticed
    // too.
    EXPECT_TRUE(user.get_film_profile_storage().get_ids(-1).empty());
    EXPECT_TRUE(user.get_camera_profile_storage().get_vendors().empty());
    EXPECT_FALSE(std::filesystem::exists(user.get_film_profile_storage().get_db_path()));
    EXPECT_FALSE(std::filesystem::exists(user.get_camera_profile_storage().get_db_path()));
}

}  // namespace
