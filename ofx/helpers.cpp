/*
 * Launches two companion programs, the LUT generator and the profile fetcher, from bundles under
 * the installation path. For the generator, the current state is first stored in memory, then
 * written to a new private file whose path is passed as an argument, and that file is removed once
 * the launch call returns. Paths, clock, random names and the launcher come from the Environment,
 * so the caller can replace them. Failures go to the log and mostly also to the optional
 * report_error callback instead of being returned.
 */
#include "ofx/helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>
#include <utility>

#include "foundation/log.h"

namespace tamsolen::ofx::helpers {

namespace {

constexpr const char* kOpenLutGenerator = " **** Tamsolen open lut generator : %s ";
constexpr const char* kLutGeneratorError = "Lut generator: %s";
constexpr const char* kLutStateFile = " **** Tamsolen open lut generator state file: %s ";
constexpr const char* kLutGpuLib = " **** Tamsolen open lut generator gpu lib: %s ";
constexpr const char* kLutBundle = " **** Tamsolen open lut generator bundle path: %s ";
constexpr const char* kLutRemove = " **** Tamsolen open lut generator remove file: %s ON EXIT";
constexpr const char* kLutDone = " **** Tamsolen open lut generator: %s... ";
constexpr const char* kLutException = "Profiles lut generator: %s";
constexpr const char* kOpenProfileFetcher = " **** Tamsolen open profile fetcher : %s... ";
constexpr const char* kProfileFetcherError = "Profile fetcher: %s";
constexpr const char* kFetcherException = "Profiles fetcher: %s";
constexpr const char* kUnknown = "unknown";

constexpr const char* kPresetNotCreated =
    "the state preset for the LUT generator could not be created in %s: %s";
constexpr const char* kPresetNotWritten = "the state preset for the LUT generator could not be written: %s";
constexpr const char* kNoFreePresetName = "no unused name for the state preset was found in %s";

// Names tried before giving up: a clash is already one in 36^16.
constexpr int kNameAttempts = 16;
constexpr std::size_t kRandomPartLength = 16;
constexpr mode_t kPresetMode = 0600;

// The format must take two strings, the place first and the system's error text second. The error
// number is a parameter so that callers can save errno before other calls change it.
Error system_error(const char* format, const std::string& where, int error) {
    return Error(CommonError::no_access, error_string(format, where.c_str(), std::strerror(error)));
}

// One write may take only part of the data: if 4096 of 10000 bytes go out, the pointer moves on
// and 5904 remain. An interrupted call is repeated, and a result of zero counts as failure so that
// the loop cannot spin. Empty content succeeds without a write.
bool write_all(int fd, const std::string& content) {
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

// A file already gone counts as removed, because both the exit callback and open_lut_generator()
// delete the same preset, in either order.
void remove_preset(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) log::print("preset %s not removed", path.c_str());
}

}  // namespace

std::vector<std::string> lut_generator_arguments(const std::string& app_id, const std::string& gpu_lib_path,
                                                 const std::string& installation_path,
                                                 const std::string& preset_path) {
    return {"-c",
            app_id,
            "--title",
            kLutGeneratorTitle,
            "--gpu-lib-path",
            gpu_lib_path,
            "--installation-path",
            installation_path,
            "--profile-state-file",
            preset_path};
}

// Tests the print media bit alone, unlike print_media_offered(), which also needs the
// print-correction group. A mask of 0x17FFFF contains 0x40 and adds no flag; a mask of 0x1 adds
// it.
std::vector<std::string> profile_fetcher_arguments(const std::string& app_id, plugin::Group group) {
    std::vector<std::string> arguments = {"--container", app_id, "--title", kProfileFetcherTitle};
    if (!plugin::any(group, plugin::Group::print_media)) arguments.push_back(kDisablePrintMedia);
    return arguments;
}

std::string random_name_part() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device system;
    // Both bounds are inclusive. The array holds 36 characters and a closing NUL, so its size is
    // 37 and the last valid index is 35.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string part;
    for (std::size_t i = 0; i < kRandomPartLength; ++i) part += kAlphabet[pick(system)];
    return part;
}

// The folder is joined without a separator, so it must end in a slash: "/tmp/", "app" and 100 give
// "/tmp/app_100_", then the random part and the extension. Only a name clash leads to another
// attempt; any other failure ends the call at once. On success the file is complete and closed,
// and deleting it is up to the caller.
std::expected<std::string, Error> write_preset(const std::string& folder, const std::string& app_id,
                                               std::time_t seconds,
                                               const std::function<std::string()>& random_part,
                                               const std::string& content) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string path =
            folder + app_id + "_" + std::to_string(seconds) + "_" + random_part() + kPresetExtension;
        // A name that exists, a link among them, is never opened: another user may have put it there.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPresetMode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return std::unexpected(system_error(kPresetNotCreated, folder, errno));
        }
        // The umask can take bits away from the mode given to open(), so the mode is set again
        // before any content is written.
        const bool written = ::fchmod(fd, kPresetMode) == 0 && write_all(fd, content);
        // Saved at once because close() and the removal below may overwrite errno.
        const int write_error = errno;
        // Some file systems report a failed write only on close, so the preset counts as written
        // only when this succeeds too.
        const bool closed = ::close(fd) == 0;
        if (written && closed) return path;
        remove_preset(path);
        return std::unexpected(system_error(kPresetNotCreated, folder, written ? errno : write_error));
    }
    return std::unexpected(
        Error(CommonError::not_supported, error_string(kNoFreePresetName, folder.c_str())));
}

void open_lut_generator(const Environment& environment, const State& state,
                        const std::shared_ptr<platform::User>& user) {
    const auto report = [&](const std::string& text) {
        log::print(kLutGeneratorError, text.c_str());
        if (environment.report_error) environment.report_error(text);
    };
    try {
        const std::string bundle = environment.installation_path + kLutGeneratorBundle;
        log::print(kOpenLutGenerator, bundle.c_str());
        const std::unique_ptr<platform::LauncherProtocol> launcher = environment.make_launcher();
        // The bundle and the user are checked before the preset is made, so these early returns
        // leave no file behind.
        if (const Error error = launcher->set_url(bundle)) return report(error.message());
        if (!user) return report(kNoUserMessage);

        std::ostringstream preset;
        // Storing into memory first means a state that cannot be stored never reaches the disk.
        if (const Error error = state.store(preset, *user))
            return report(error_string(kPresetNotWritten, error.message().c_str()));
        const auto path = write_preset(environment.preset_folder, user->get_app_id(), environment.now(),
                                       environment.random_part, preset.str());
        if (!path) return report(path.error().message());
        log::print(kLutStateFile, path->c_str());
        log::print(kLutGpuLib, environment.gpu_lib_path.c_str());
        log::print(kLutBundle, bundle.c_str());

        launcher->set_arguments(lut_generator_arguments(user->get_app_id(), environment.gpu_lib_path,
                                                        environment.installation_path, *path));
        // The callback holds its own copy of the path because it may run after this function has
        // returned and its locals are gone.
        launcher->set_on_exit([preset_path = *path](int, int) {
            log::print(kLutRemove, preset_path.c_str());
            remove_preset(preset_path);
        });
        // The result is kept and tested only after the removal, so a failed launch also gets its
        // preset deleted.
        const Error error = launcher->open(true);
        // The exit notice may come late, or not at all once the launcher is gone: the generator has
        // exited (or never started), so the preset goes now.
        remove_preset(*path);
        if (error) return report(error.message());
        log::print(kLutDone, "done");
    } catch (const std::exception& e) {
        log::print(kLutException, e.what());
        if (environment.report_error) environment.report_error(e.what());
    } catch (...) {
        log::print(kFetcherException, kUnknown);
    }
}

// Needs no preset, since the app identifier and the mask say everything the fetcher is told. A
// null user ends the call without a message, whereas open_lut_generator() reports it.
void open_profile_fetcher(const Environment& environment, plugin::Group group,
                          const std::shared_ptr<platform::User>& user) {
    const auto report = [&](const std::string& text) {
        log::print(kProfileFetcherError, text.c_str());
        if (environment.report_error) environment.report_error(text);
    };
    try {
        const std::string bundle = environment.installation_path + kProfileFetcherBundle;
        log::print(kOpenProfileFetcher, bundle.c_str());
        const std::unique_ptr<platform::LauncherProtocol> launcher = environment.make_launcher();
        if (const Error error = launcher->set_url(bundle)) return report(error.message());
        if (!user) return;
        launcher->set_arguments(profile_fetcher_arguments(user->get_app_id(), group));
        if (const Error error = launcher->open(true)) return report(error.message());
    } catch (const std::exception& e) {
        log::print(kFetcherException, e.what());
        if (environment.report_error) environment.report_error(e.what());
    } catch (...) {
        log::print(kFetcherException, kUnknown);
    }
}

}  // namespace tamsolen::ofx::helpers
