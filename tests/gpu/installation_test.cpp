/*
 * Checks how the bundle folder is derived from a binary's path, which folder and library names
 * apply outside a bundle, and how one of two library files is chosen. The last test works on real
 * files in a temporary folder named by process id, so parallel runs do not collide.
 */
#include "gpu/installation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace tamsolen;

TEST(Installation, BundleIsTheNearestOfxBundleAboveTheBinary) {
    EXPECT_EQ(installation::bundle_of("/opt/x/Tamsolen.ofx.bundle/Contents/Linux-x86-64/Tamsolen.ofx"),
              "/opt/x/Tamsolen.ofx.bundle");
    // The ".." after the bundle name leads out of the bundle again, so the result is empty.
    EXPECT_EQ(installation::bundle_of("/opt/x/Tamsolen.ofx.bundle/../y/Contents/Tamsolen.ofx"), "");
    EXPECT_EQ(installation::bundle_of("/usr/lib/plugin.so"), "");
    // A folder name that is nothing but the suffix does not count as a bundle.
    EXPECT_EQ(installation::bundle_of("/.ofx.bundle/a.so"), "");
}

TEST(Installation, OutsideABundleTheFixedFolderIsUsed) {
    EXPECT_EQ(get_installation_path(), installation::kFixedBundlePath);
    const std::string lib = device::get_lib_path();
    EXPECT_TRUE(lib == std::string(installation::kFixedBundlePath) + installation::kLibraryFile ||
                lib == std::string(installation::kFixedBundlePath) + installation::kAlternativeLibraryFile);
}

TEST(Installation, LibraryPathPrefersTheExecutableFirstCandidate) {
    auto folder = std::filesystem::temp_directory_path() / ("tamsolen-lib-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string first = (folder / "default.metallib").string();
    const std::string second = (folder / "default_x86_64.metallib").string();
    std::ofstream(first) << "x";
    ::chmod(first.c_str(), 0644);
    // The first file exists but is not executable, so the second is returned although it was not
    // created.
    EXPECT_EQ(installation::choose_lib_path(first, second), second);
    ::chmod(first.c_str(), 0755);
    EXPECT_EQ(installation::choose_lib_path(first, second), first);
    std::filesystem::remove(first);
    EXPECT_EQ(installation::choose_lib_path(first, second), second);
    std::filesystem::remove_all(folder);
}
