#pragma once

// The two helper applications of the bundle, started on button presses and waited for: the LUT
// generator, which exports LUTs from a state preset file, and the profile fetcher, which downloads
// profiles into the user's stores. Both are found under the bundle's "Contents/apps/" folder.
//
// The preset file lies in the preset folder ("/tmp/") under a name no other user can guess or
// plant beforehand: created exclusively, never through a link, mode 0600. It is gone once the
// generator has exited, and no generator starts without it.

#include <ctime>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/launcher.h"
#include "ofx/group.h"
#include "profiles/user.h"
#include "state/state.h"

namespace tamsolen::ofx::helpers {

inline constexpr const char* kLutGeneratorBundle = "/Contents/apps/LutGenerator.app";
inline constexpr const char* kProfileFetcherBundle = "/Contents/apps/ProfileFetcher.app";
inline constexpr const char* kLutGeneratorTitle = "Tamsolen LUT Generator";
inline constexpr const char* kProfileFetcherTitle = "Tamsolen Breath";
inline constexpr const char* kDisablePrintMedia = "--disable-print-media";
inline constexpr const char* kPresetExtension = ".tspreset";
inline constexpr const char* kNoUserMessage = "user container error";

// "-c" app-id "--title" title "--gpu-lib-path" library "--installation-path" bundle
// "--profile-state-file" preset.
std::vector<std::string> lut_generator_arguments(const std::string& app_id, const std::string& gpu_lib_path,
                                                 const std::string& installation_path,
                                                 const std::string& preset_path);
// "--container" app-id "--title" title, and "--disable-print-media" when the first mask offers no
// print media.
std::vector<std::string> profile_fetcher_arguments(const std::string& app_id, plugin::Group group);

// Creates "<folder><app id>_<seconds>_<random part>.tspreset" exclusively and writes `content`
// into it; the path, or the reason it could not be made. A file left half-written is removed.
std::expected<std::string, Error> write_preset(const std::string& folder, const std::string& app_id,
                                               std::time_t seconds,
                                               const std::function<std::string()>& random_part,
                                               const std::string& content);

// Sixteen letters and digits from the system's random source.
std::string random_name_part();

// Where the helpers are and how they are started; the instance fills it from the installed bundle,
// tests with their own.
struct Environment {
    std::string installation_path;
    std::string gpu_lib_path;
    std::string preset_folder = "/tmp/";
    std::function<std::unique_ptr<platform::LauncherProtocol>()> make_launcher = [] {
        return std::make_unique<platform::Launcher>();
    };
    std::function<std::time_t()> now = [] { return std::time(nullptr); };
    std::function<std::string()> random_part = random_name_part;
    // Sends the host an error message whose identifier and text are both `text`.
    std::function<void(const std::string& text)> report_error;
};

// Writes the state's preset, starts the LUT generator with it and waits until it has exited.
// Every failure is reported; nothing is thrown.
void open_lut_generator(const Environment& environment, const State& state,
                        const std::shared_ptr<platform::User>& user);
// Starts the profile fetcher and waits until it has exited. Without a user nothing starts.
void open_profile_fetcher(const Environment& environment, plugin::Group group,
                          const std::shared_ptr<platform::User>& user);

}  // namespace tamsolen::ofx::helpers
