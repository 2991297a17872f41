#pragma once

#include <string>

namespace tamsolen {

// The plug-in bundle that holds the loaded binary, else the fixed installation folder.
std::string get_installation_path();

namespace device {
// The kernel library used when a Function names none: the bundle's "default.metallib" when it
// is executable, else "default_x86_64.metallib" beside it.
std::string get_lib_path();
}  // namespace device

namespace installation {
constexpr const char* kFixedBundlePath = "/usr/OFX/Plugins/Tamsolen.ofx.bundle";
constexpr const char* kBundleSuffix = ".ofx.bundle";
constexpr const char* kLibraryFile = "/Contents/Resources/default.metallib";
constexpr const char* kAlternativeLibraryFile = "/Contents/Resources/default_x86_64.metallib";

// The nearest folder above `binary_path` whose name ends in ".ofx.bundle"; empty when there is none.
std::string bundle_of(const std::string& binary_path);
// `first` when it has execute permission, else `second` (not tested).
std::string choose_lib_path(const std::string& first, const std::string& second);
}  // namespace installation

}  // namespace tamsolen
