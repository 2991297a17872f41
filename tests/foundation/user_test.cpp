/*
 * Checks a per-application preference store kept as one MessagePack map in a file under the user's
 * data folder. The fixture redirects that folder through the environment, so a UserHolder must be
 * constructed after the variable is set. Tests then go through get_defaults and set_defaults and
 * compare the raw file bytes, since a refused operation must leave the file as it was. An Error
 * converts to true on failure, so ASSERT_FALSE around set_defaults means that the write succeeded.
 */
#include "foundation/user.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "foundation/test_dir.h"

namespace tamsolen::platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* app_id = "com.example.tamsolen.test";

// A file that is missing or cannot be opened gives an empty vector, the same as an empty file, so
// callers that care check for existence separately.
Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, so a test can plant a file before any UserHolder has made the
// storage folder. Opening the stream truncates, so a shorter document leaves no tail of a longer
// one.
void write_bytes(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every test runs in a process of its own: the data folder is pointed at a fresh temporary folder.
class UserHolderTest : public ::testing::Test {
  protected:
    // setenv copies its value, so the temporary string may die at the end of the statement.
    void SetUp() override { ::setenv("XDG_DATA_HOME", data_home().c_str(), 1); }

    std::string data_home() const { return dir_ / "data"; }
    std::string storage() const { return data_home() + "/" + app_id; }
    std::string preferences() const { return storage() + "/preferences.json"; }

    testing::TempDir dir_;
};

TEST_F(UserHolderTest, StorageFolderFollowsTheDataHome) {
    UserHolder user(app_id, "", 0);
    EXPECT_EQ(user.get_app_id(), app_id);
    EXPECT_EQ(user.get_storage_dir(), storage());
    EXPECT_EQ(user.get_preference_path(), preferences());
    EXPECT_FALSE(fs::exists(storage())) << "construction makes nothing";
}

TEST_F(UserHolderTest, RelativeDataHomeFallsBackToTheHomeFolder) {
    const std::string home = dir_ / "home";
    ::setenv("HOME", home.c_str(), 1);
    // A relative value and an empty one are both ignored, as is an unset variable below; each case
    // needs a new UserHolder to see the changed environment.
    const char* ignored[] = {"relative/data", ""};
    for (const char* value : ignored) {
        ::setenv("XDG_DATA_HOME", value, 1);
        EXPECT_EQ(UserHolder(app_id, "", 0).get_storage_dir(), home + "/.local/share/" + app_id) << value;
    }
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserHolder(app_id, "", 0).get_storage_dir(), home + "/.local/share/" + app_id);
}

TEST_F(UserHolderTest, IdentityComesFromThePasswordDatabase) {
    UserHolder user(app_id, "", 0);
    // The lookup uses the effective user, and the test is skipped where that user has no entry, as
    // can happen in containers.
    const passwd* entry = ::getpwuid(::geteuid());
    if (entry == nullptr) GTEST_SKIP() << "no password entry for this user";
    EXPECT_EQ(user.get_id(), entry->pw_name);
    EXPECT_FALSE(user.get_name().empty());
}

// The id is 36 visible characters plus a terminating NUL counted in size(). It depends on neither
// the application id nor the third argument, so two different holders must agree.
TEST_F(UserHolderTest, HostIdIsThirtySevenCharactersEndingInNul) {
    const std::string a = UserHolder(app_id, "", 0).get_host_uuid();
    const std::string b = UserHolder("other.app", "", 12).get_host_uuid();
    ASSERT_EQ(a.size(), 37u);
    EXPECT_EQ(a.back(), '\0');
    EXPECT_EQ(a, b);
    std::ifstream machine_id("/etc/machine-id");
    std::string hex;
    // When the machine id is the usual 32 hex digits, the id is those digits cut 8-4-4-4-12: 32
    // digits and 4 hyphens make 36. On hosts without such a file only the length, the NUL and the
    // equality are checked.
    if (machine_id >> hex && hex.size() == 32) {
        EXPECT_EQ(a.substr(0, 36), hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
                                       hex.substr(16, 4) + "-" + hex.substr(20));
    }
}

TEST_F(UserHolderTest, ReadingMakesThePrivateFolderButNoFile) {
    UserHolder user(app_id, "", 0);
    auto value = user.get_defaults("k");
    ASSERT_TRUE(value.has_value()) << value.error().message();
    EXPECT_TRUE(value->is_null());
    struct stat info;
    ASSERT_EQ(::stat(storage().c_str(), &info), 0);
    // The mask strips the file type bits, leaving the permissions: access for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(preferences()));
}

TEST_F(UserHolderTest, SetWritesOneMessagePackMapAndKeepsOtherKeys) {
    UserHolder user(app_id, "", 12);
    ASSERT_FALSE(user.set_defaults(5, "k"));
    // The whole file is the map {"k": 5}: a map of one entry, a string of one character, the
    // letter k, then the number 5.
    EXPECT_EQ(read_bytes(preferences()), (Bytes{0x81, 0xA1, 0x6B, 0x05}));
    EXPECT_EQ(user.get_defaults("k").value(), 5);
    EXPECT_TRUE(user.get_defaults("x").value().is_null());

    // Adding one key and replacing another must both merge into the stored document, so the
    // earlier entries have to survive each rewrite.
    ASSERT_FALSE(user.set_defaults({{"nested", true}}, "other"));
    ASSERT_FALSE(user.set_defaults("six", "k"));
    EXPECT_EQ(json::from_msgpack(read_bytes(preferences())),
              (json{{"k", "six"}, {"other", {{"nested", true}}}}));
    // Another instance sees the same file.
    EXPECT_EQ(UserHolder(app_id, "", 0).get_defaults("k").value(), "six");
}

// A storage folder far longer than a file name, up to the system's path length with the
// preferences' temporary file ("preferences.json.tmp-" and six characters) in it, is made and used
// like any other.
TEST_F(UserHolderTest, AStorageFolderUpToTheSystemsPathLengthWorks) {
    const std::string file_part = std::string("/") + app_id + "/preferences.json.tmp-XXXXXX";
    // The path is filled with folders of 200 characters because one long name would break the file
    // name limit. Each round adds 201 characters with its slash, and the loop stops while at least
    // one character is still free for the last folder.
    std::string home = data_home();
    while (home.size() + file_part.size() + 203 < PATH_MAX) home += "/" + std::string(200, 'd');
    // Takes up exactly what remains, between 1 and 201 characters after the loop. With the slash,
    // the temporary file's path comes to PATH_MAX - 1 characters, which leaves one for the
    // terminating NUL.
    home += "/" + std::string(PATH_MAX - 2 - home.size() - file_part.size(), 'e');
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    UserHolder user(app_id, "", 12);
    ASSERT_EQ(user.get_preference_path().size() + std::string(".tmp-XXXXXX").size(), size_t(PATH_MAX - 1));
    ASSERT_FALSE(user.set_defaults(5, "k"));
    EXPECT_EQ(user.get_defaults("k").value(), 5);
    EXPECT_TRUE(fs::is_directory(user.get_storage_dir()));
}

TEST_F(UserHolderTest, ReadOnlyMaskRefusesWritesAndMakesNoFolder) {
    UserHolder user(app_id, "", UserHolder::preferences_read_only);
    // With no storage folder yet, even a read fails here, because read-only mode may not create
    // the folder; the default mode would return null instead.
    auto missing = user.get_defaults("k");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().value(), 505);
    EXPECT_EQ(missing.error().message(), "Tamsolen error: dir " + storage() + " could not be created");
    EXPECT_FALSE(fs::exists(storage()));

    // Planting the file by hand also creates its folder, so from here on reads succeed while
    // writes are still refused.
    const Bytes stored = json::to_msgpack({{"k", 1}});
    write_bytes(preferences(), stored);
    const Error refused = user.set_defaults(2, "k");
    EXPECT_EQ(refused.value(), 504);
    EXPECT_EQ(refused.message(), "Preference db is read only");
    EXPECT_EQ(read_bytes(preferences()), stored);
    EXPECT_EQ(user.get_defaults("k").value(), 1);
}

// A file of zero bytes is not a valid MessagePack document, yet it counts as an empty store, so
// reads, reload and the next write all succeed.
TEST_F(UserHolderTest, EmptyFileReadsAsNoKeys) {
    write_bytes(preferences(), {});
    UserHolder user(app_id, "", 0);
    EXPECT_TRUE(user.get_defaults("k").value().is_null());
    EXPECT_FALSE(user.reload());
    ASSERT_FALSE(user.set_defaults(5, "k"));
    EXPECT_EQ(read_bytes(preferences()), (Bytes{0x81, 0xA1, 0x6B, 0x05}));
}

// Reading a key from a valid document that is not a map gives null without an error, but a write
// has to fail: storing the key would mean discarding the array.
TEST_F(UserHolderTest, NonObjectDocumentReadsAsNullAndIsNotOverwritten) {
    const Bytes array = json::to_msgpack(json::array({1, 2}));
    write_bytes(preferences(), array);
    UserHolder user(app_id, "", 0);
    auto value = user.get_defaults("k");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(value->is_null());
    const Error e = user.set_defaults(5, "k");
    EXPECT_EQ(e.value(), 504);
    EXPECT_FALSE(e.message().empty());
    EXPECT_EQ(read_bytes(preferences()), array);
}

TEST_F(UserHolderTest, CorruptFileGivesAClearErrorAndLosesNothing) {
    Bytes good = json::to_msgpack({{"k", 1}});
    const std::vector<Bytes> corrupt = {
        {0xC1},              // a byte that starts no value
        {0x81, 0xA1, 0x6B},  // cut short
        [&] {
            Bytes b = good;
            b.push_back(0x05);
            return b;
        }(),  // trailing bytes
    };
    // Each round uses a new holder, and reading, writing and reloading must all report 504. The
    // final comparison shows that the failed write did not replace the damaged bytes, which may
    // still be recoverable by hand.
    for (const Bytes& bytes : corrupt) {
        write_bytes(preferences(), bytes);
        UserHolder user(app_id, "", 0);
        auto value = user.get_defaults("k");
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error().value(), 504);
        EXPECT_FALSE(value.error().message().empty());
        EXPECT_EQ(user.set_defaults(2, "k").value(), 504);
        EXPECT_EQ(user.reload().value(), 504);
        EXPECT_EQ(read_bytes(preferences()), bytes);
    }
}

TEST_F(UserHolderTest, UnreadablePreferencesAreNotReplaced) {
    fs::create_directories(preferences());  // a folder where the file belongs
    UserHolder user(app_id, "", 0);
    EXPECT_FALSE(user.get_defaults("k").has_value());
    // The returned error converts to true, so this expects the write to fail.
    EXPECT_TRUE(user.set_defaults(1, "k"));
    EXPECT_TRUE(fs::is_directory(preferences()));
}

TEST_F(UserHolderTest, EarlierApplicationPreferencesMoveOnce) {
    const std::string old_file = data_home() + "/old.app/preferences.json";
    const Bytes old_bytes = json::to_msgpack({{"k", "old"}, {"n", 3}});
    write_bytes(old_file, old_bytes);

    // The second argument names an earlier application id, whose folder lies beside the new one
    // under the data home. Its preferences are copied and the old file keeps its bytes.
    UserHolder user(app_id, "old.app", 0);
    EXPECT_EQ(user.get_defaults("k").value(), "old");
    EXPECT_EQ(user.get_defaults("n").value(), 3);
    EXPECT_EQ(read_bytes(old_file), old_bytes);

    // The new file is readable now: nothing is copied again.
    ASSERT_FALSE(user.set_defaults("new", "k"));
    // A second holder with the same earlier id must find the new file and leave it alone; copying
    // again would bring back "old".
    UserHolder again(app_id, "old.app", 0);
    EXPECT_EQ(again.get_defaults("k").value(), "new");
}

// A damaged earlier file is skipped: construction succeeds, no new preferences appear and the old
// bytes stay.
TEST_F(UserHolderTest, CorruptEarlierPreferencesDoNotStopConstruction) {
    const std::string old_file = data_home() + "/old.app/preferences.json";
    write_bytes(old_file, {0xC1, 0x00});
    EXPECT_NO_THROW(UserHolder(app_id, "old.app", 0));
    EXPECT_FALSE(fs::exists(preferences()));
    EXPECT_EQ(read_bytes(old_file), (Bytes{0xC1, 0x00}));
    EXPECT_EQ(UserHolder(app_id, "old.app", 0).get_host_uuid().size(), 37u);
}

// A process killed during a write leaves its temporary file beside the preferences; the next write
// removes every such file, and nothing else in the folder.
TEST_F(UserHolderTest, TemporaryFilesOfKilledWritesGoAtTheNextWrite) {
    // A leftover is recognised by the exact preferences name, ".tmp-" and six letters or digits.
    // The kept names each miss that by one detail: another suffix, five or seven characters,
    // another base name, or punctuation among the six.
    const std::vector<std::string> abandoned = {"preferences.json.tmp-a1B2c3", "preferences.json.tmp-ZZZZZZ"};
    const std::vector<std::string> kept = {"preferences.json.backup", "preferences.json.tmp-a1B2c",
                                           "preferences.json.tmp-a1B2c3d", "other.json.tmp-a1B2c3",
                                           "preferences.json.tmp-a-b_c3"};
    // The cleanup has to work both when preferences.json already exists and when the write creates
    // it. Emptying the folder first keeps the rounds independent.
    for (const bool file_exists : {false, true}) {
        SCOPED_TRACE(file_exists ? "beside the preferences" : "before the first write");
        fs::remove_all(storage());
        UserHolder user(app_id, "", 12);
        if (file_exists) {
            ASSERT_FALSE(user.set_defaults(1, "before"));
        }
        for (const auto& name : abandoned) write_bytes(storage() + "/" + name, {0x81, 0xA1});
        for (const auto& name : kept) write_bytes(storage() + "/" + name, {0x01});
        // The word "folder" has six letters, so this name fits the pattern; it must survive
        // because it is a directory.
        fs::create_directory(storage() + "/preferences.json.tmp-folder");

        // Reading leaves them.
        ASSERT_TRUE(user.get_defaults("k").has_value());
        EXPECT_TRUE(fs::exists(storage() + "/" + abandoned.front()));

        ASSERT_FALSE(user.set_defaults(5, "k"));
        EXPECT_EQ(user.get_defaults("k").value(), 5);
        for (const auto& name : abandoned) EXPECT_FALSE(fs::exists(storage() + "/" + name)) << name;
        for (const auto& name : kept) EXPECT_TRUE(fs::exists(storage() + "/" + name)) << name;
        EXPECT_TRUE(fs::is_directory(storage() + "/preferences.json.tmp-folder"));
        // The write itself leaves no temporary file of its own.
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(storage())) files += entry.is_regular_file();
        // The five kept files plus preferences.json make six; the directory is not a regular file
        // and adds nothing.
        EXPECT_EQ(files, kept.size() + 1);
    }
}

TEST_F(UserHolderTest, ConcurrentWritersInThreadsLoseNoKey) {
    // Two separate holders share one file, so no lock inside a single object could protect it.
    // Each write reads, merges and replaces the whole document, and an unguarded overlap would
    // drop the other side's key.
    UserHolder first(app_id, "", 0), second(app_id, "", 0);
    ASSERT_FALSE(first.set_defaults(0, "seed"));
    auto writer = [](UserHolder& user, const std::string& prefix) {
        for (int i = 0; i < 25; ++i) EXPECT_FALSE(user.set_defaults(i, prefix + std::to_string(i)));
    };
    std::thread a(writer, std::ref(first), "a"), b(writer, std::ref(second), "b");
    a.join();
    b.join();
    const json document = json::from_msgpack(read_bytes(preferences()));
    // The seed and two writers with 25 distinct keys each: 1 + 2 * 25 = 51.
    EXPECT_EQ(document.size(), 51u);
}

TEST_F(UserHolderTest, ConcurrentWritersInProcessesLoseNoKey) {
    ASSERT_FALSE(UserHolder(app_id, "", 0).set_defaults(0, "seed"));
    constexpr int writers = 4, keys = 20;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child counts its failures and reports them through its exit status, since a failed
        // expectation recorded in its own memory would not reach the parent. It leaves by _exit,
        // so it neither runs the fixture's cleanup on the shared folder nor carries on with the
        // test.
        if (pid == 0) {
            UserHolder user(app_id, "", 0);
            int failures = 0;
            for (int i = 0; i < keys; ++i)
                failures += user.set_defaults(i, std::to_string(w) + "-" + std::to_string(i)) ? 1 : 0;
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Waiting for each child before reading the file makes sure that no writer is still at work.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const json document = json::from_msgpack(read_bytes(preferences()));
    // The seed plus 4 writers with 20 keys each gives 81; the writer's number in front of each key
    // keeps them distinct.
    EXPECT_EQ(document.size(), 1u + writers * keys);
}

}  // namespace
}  // namespace tamsolen::platform
