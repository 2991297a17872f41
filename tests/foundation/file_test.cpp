/*
 * Exercises the path helpers, folder creation, access checks and file copying against a real file
 * system, each test that touches the disk working in its own temporary folder. The low-level file
 * functions answer with 0 or -1, or with a bool, while the platform functions for access and
 * folders return an Error with full text. Many cases also check what a failed call left behind,
 * since existing files must survive it.
 */
#include "foundation/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/access.h"
#include "foundation/test_dir.h"

namespace tamsolen {
namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const std::string& path, const std::string& bytes) {
    // The temporary stream truncates an existing file and closes at the end of the statement, so
    // the bytes are there for the next call.
    std::ofstream(path, std::ios::binary) << bytes;
}

unsigned permissions_of(const std::string& path) {
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits,
    // so a folder with mode 0750 compares equal to 0750.
    return info.st_mode & 07777;
}

// Only '/' separates components, so "a\\b" is a single name and a trailing slash leaves an empty
// one. deleting_extension cuts at the last dot of the whole path, even one in a folder name:
// "/a.d/file" becomes "/a".
TEST(FilePaths, LastComponentAndDeletingExtension) {
    const std::pair<std::string, std::string> components[] = {
        {"/a/b/c.mlut", "c.mlut"}, {"/a/b/", ""}, {"plain", "plain"}, {"a\\b", "a\\b"}, {"", ""}, {"/", ""},
    };
    for (const auto& [path, expected] : components) EXPECT_EQ(file::last_component(path), expected) << path;

    const std::pair<std::string, std::string> stems[] = {
        {"/a/b/c.mlut", "/a/b/c"},
        {"x.tar.gz", "x.tar"},
        {"/a.d/file", "/a"},
        {"/a/file", "/a/file"},
        {"", ""},
    };
    for (const auto& [path, expected] : stems) EXPECT_EQ(file::deleting_extension(path), expected) << path;

    EXPECT_TRUE(file::pathSeparator('/'));
    EXPECT_FALSE(file::pathSeparator('\\'));
}

TEST(MkdirP, MakesEveryMissingLevelWithTheMode) {
    testing::TempDir dir;
    const std::string x = dir / "x";
    const std::string y = x + "/y";
    // The process mask would take bits away from the requested mode, for example 0750 to 0700
    // under a mask of 077. It is put back straight after the call because it is shared by the
    // whole process.
    const mode_t old_mask = ::umask(0);
    EXPECT_EQ(file::mkdir_p((y + "/").c_str(), 0750), 0);
    ::umask(old_mask);
    EXPECT_TRUE(fs::is_directory(y));
    EXPECT_EQ(permissions_of(x), 0750u);
    EXPECT_EQ(permissions_of(y), 0750u);

    // Already there: nothing is made or changed.
    EXPECT_EQ(file::mkdir_p(y.c_str(), 0700), 0);
    EXPECT_EQ(permissions_of(y), 0750u);
}

TEST(MkdirP, RefusesWhatCannotBeAFolder) {
    testing::TempDir dir;
    const std::string file = dir / "file";
    write_all(file, "data");
    // "/tmp/" is 5 characters, so the total is exactly PATH_MAX. That limit counts the terminating
    // zero, which makes this path one character too long.
    const std::string too_long = "/tmp/" + std::string(PATH_MAX - 5, 'a');
    ASSERT_EQ(too_long.size(), size_t(PATH_MAX));

    // A file in the middle of the path, a file at its end, an empty path and the root are all
    // refused, as is the long path.
    const std::string cases[] = {file + "/sub", file, "", "/", too_long};
    for (const auto& path : cases) EXPECT_EQ(file::mkdir_p(path.c_str(), 0700), -1) << path;
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(MkdirP, ServesPathsUpTo255Characters) {
    testing::TempDir dir;
    std::string path = dir.path().string() + "/";
    // Fills up with one folder name so that the whole path, not the name, has 255 characters.
    path += std::string(255 - path.size(), 'b');
    ASSERT_EQ(path.size(), 255u);
    EXPECT_EQ(file::mkdir_p(path.c_str(), 0700), 0);
    EXPECT_TRUE(fs::is_directory(path));
}

// Past a file name's length, up to the longest path the system takes.
TEST(MkdirP, ServesPathsUpToTheSystemsLimit) {
    testing::TempDir dir;
    std::string path = dir.path().string();
    while (path.size() + 203 < PATH_MAX) path += "/" + std::string(200, 'c');
    // The loop leaves room for a slash and a name of 1 to 201 characters, within the usual limit
    // of 255 for one name. The total is PATH_MAX - 1, the longest path that still fits with its
    // terminating zero.
    path += "/" + std::string(PATH_MAX - 2 - path.size(), 'd');
    ASSERT_EQ(path.size(), size_t(PATH_MAX - 1));
    EXPECT_EQ(file::mkdir_p(path.c_str(), 0700), 0);
    EXPECT_TRUE(fs::is_directory(path));
}

TEST(PlatformAccess, ReportsMissingPathsWithTheirText) {
    testing::TempDir dir;
    const std::string missing = dir / "missing";
    // The result is an Error, so false means that access was granted.
    EXPECT_FALSE(platform::access(dir.path().string(), R_OK | W_OK));

    const Error e = platform::access(missing, R_OK);
    EXPECT_EQ(e.value(), 505);
    EXPECT_EQ(e.message(),
              "Tamsolen error: File " + missing + " could not be found or has no certain permissions");
}

TEST(PlatformCreateDirectories, MakesPrivateFoldersOrSaysWhichFailed) {
    testing::TempDir dir;
    const std::string made = dir / "a/b";
    EXPECT_FALSE(platform::create_directories(made));
    // Folders made here are for their owner alone.
    EXPECT_EQ(permissions_of(made), 0700u);

    const std::string file = dir / "file";
    write_all(file, "x");
    const std::string blocked = file + "/c";
    const Error e = platform::create_directories(blocked);
    EXPECT_EQ(e.value(), 505);
    // The message names the whole path that was asked for, not the component that stood in the
    // way.
    EXPECT_EQ(e.message(), "Tamsolen error: Directory " + blocked +
                               " could not be found or user has no certain permissions");
}

TEST(PlatformFopen, OpensOrGivesNull) {
    testing::TempDir dir;
    std::FILE* f = platform::fopen(dir / "new", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(platform::fopen(dir / "missing", "rb"), nullptr);
}

TEST(CopyFile, CopiesEveryByte) {
    testing::TempDir dir;
    std::string bytes;
    // 7 is odd, so i * 7 runs through all 256 byte values, zero included. 70000 bytes also go
    // beyond a 64 KiB buffer.
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7);
    write_all(dir / "src", bytes);
    write_all(dir / "dst", "old content that is longer than nothing");
    EXPECT_TRUE(file::copy_file((dir / "src").c_str(), (dir / "dst").c_str()));
    EXPECT_EQ(read_all(dir / "dst"), bytes);
}

TEST(CopyFile, EmptySourceGivesAnEmptyCopy) {
    testing::TempDir dir;
    write_all(dir / "src", "");
    write_all(dir / "dst", "old");
    EXPECT_TRUE(file::copy_file((dir / "src").c_str(), (dir / "dst").c_str()));
    EXPECT_EQ(read_all(dir / "dst"), "");
}

// A folder can be opened for reading on POSIX systems, and only the read fails. The source
// therefore has to prove readable before the destination is truncated or created.
TEST(CopyFile, UnreadableSourceLeavesTheDestinationAlone) {
    testing::TempDir dir;
    fs::create_directory(dir / "folder");
    const std::string sources[] = {dir / "missing", dir / "folder"};
    for (const auto& source : sources) {
        // Written anew for each source, so one case cannot hide damage done by another.
        write_all(dir / "dst", "keep me");
        EXPECT_FALSE(file::copy_file(source.c_str(), (dir / "dst").c_str())) << source;
        EXPECT_EQ(read_all(dir / "dst"), "keep me") << source;
    }
    EXPECT_FALSE(file::copy_file((dir / "missing").c_str(), (dir / "not-created").c_str()));
    EXPECT_FALSE(fs::exists(dir / "not-created"));
}

// /dev/full can be opened, but writes to it fail for lack of space. With buffered output so few
// bytes may fail only at the flush or close, so those results count too.
TEST(CopyFile, FailureToWriteIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    testing::TempDir dir;
    write_all(dir / "src", "some bytes");
    EXPECT_FALSE(file::copy_file((dir / "src").c_str(), "/dev/full"));
    EXPECT_FALSE(file::copy_file((dir / "src").c_str(), (dir / "no/such/folder").c_str()));
}

}  // namespace
}  // namespace tamsolen
