/*
 * Locates the plug-in bundle from the address of its own loaded code and picks a kernel library
 * inside it. The library path builds on the installation path, which is worked out once and then
 * reused.
 */
#include "gpu/installation.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/access.h"

namespace tamsolen {

namespace installation {

std::string bundle_of(const std::string& binary_path) {
    const std::string suffix = kBundleSuffix;
    std::filesystem::path path = std::filesystem::path(binary_path).lexically_normal();
    for (auto folder = path.parent_path(); !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path()) {
        const std::string name = folder.filename().string();
        // The strict size test passes over a folder named just ".ofx.bundle". For
        // "/p/A.ofx.bundle/Contents/x/A.ofx" the walk tries "x", then "Contents", and returns
        // "/p/A.ofx.bundle".
        if (name.size() > suffix.size() && name.ends_with(suffix)) return folder.string();
    }
    return {};
}

std::string choose_lib_path(const std::string& first, const std::string& second) {
    return platform::access(first, X_OK) ? second : first;
}

}  // namespace installation

std::string get_installation_path() {
    static const std::string path = [] {
        Dl_info info{};
        // Looking up this function's own address gives the binary that contains it, which for a
        // plug-in is not the host's executable.
        if (dladdr(reinterpret_cast<void*>(&get_installation_path), &info) != 0 && info.dli_fname) {
            std::error_code ec;
            auto binary = std::filesystem::canonical(info.dli_fname, ec);
            std::string bundle = installation::bundle_of(ec ? std::string(info.dli_fname) : binary.string());
            if (!bundle.empty()) return bundle;
        }
        return std::string(installation::kFixedBundlePath);
    }();
    return path;
}

namespace device {
std::string get_lib_path() {
    static const std::string first = get_installation_path() + installation::kLibraryFile;
    static const std::string second = get_installation_path() + installation::kAlternativeLibraryFile;
    // Both candidates are cached, but the permission is tested again on each call.
    return installation::choose_lib_path(first, second);
}
}  // namespace device

}  // namespace tamsolen
