#include "foundation/posix/user_holder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/posix/paths.h"

namespace tamsolen::platform::posix {

std::mutex mutex;
std::string UserHolder::host_id_;

namespace {

constexpr const char* preferences_file_name = "preferences.json";
constexpr const char* data_home_variable = "XDG_DATA_HOME";
constexpr const char* home_variable = "HOME";
constexpr const char* user_variable = "USER";
constexpr const char* default_data_home = "/.local/share";
constexpr const char* machine_id_paths[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
constexpr std::size_t machine_id_length = 32;  // 128 bits in hex, no hyphens
constexpr std::size_t host_id_length = 37;
constexpr unsigned short storage_folder_mode = 0700;
// A write goes to the preferences file's name + this + six characters that mkstemp chooses.
constexpr const char* temporary_infix = ".tmp-";
constexpr std::size_t temporary_unique_length = 6;

constexpr const char* dir_not_created_message = "dir %s could not be created";
constexpr const char* file_not_opened_message = "file %s could not be opened or found";

using Bytes = std::vector<std::uint8_t>;

struct PasswordEntry {
    std::string login;
    std::string full_name;
    std::string home;
};

PasswordEntry password_entry() {
    PasswordEntry entry;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 1024);
    struct passwd record;
    struct passwd* found = nullptr;
    int status;
    while ((status = ::getpwuid_r(::geteuid(), &record, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (status == 0 && found) {
        entry.login = found->pw_name ? found->pw_name : "";
        // The comment field is "full name,room,phone,...": the name is its first item.
        const std::string gecos = found->pw_gecos ? found->pw_gecos : "";
        entry.full_name = gecos.substr(0, gecos.find(','));
        entry.home = found->pw_dir ? found->pw_dir : "";
    }
    if (entry.login.empty()) {
        const char* user = std::getenv(user_variable);
        entry.login = user ? user : std::to_string(::geteuid());
    }
    if (entry.full_name.empty()) entry.full_name = entry.login;
    return entry;
}

bool is_absolute(const char* path) {
    return path && path[0] == '/';
}

// The per-user application data folder of the XDG base directory rules.
std::string application_support_dir(const PasswordEntry& entry) {
    const char* data_home = std::getenv(data_home_variable);
    if (is_absolute(data_home)) return without_trailing_separators(data_home);
    const char* home = std::getenv(home_variable);
    std::string base = is_absolute(home) ? home : entry.home;
    if (base == "/") base.clear();
    return without_trailing_separators(base) + default_data_home;
}

std::string read_host_id() {
    std::string id(host_id_length, '\0');
    for (const char* path : machine_id_paths) {
        std::ifstream in(path);
        std::string hex;
        if (!(in >> hex) || hex.size() != machine_id_length ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            continue;
        const std::string text = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
                                 hex.substr(16, 4) + "-" + hex.substr(20, 12);
        id.replace(0, text.size(), text);
        break;
    }
    return id;
}

// Whether `name` is one of the temporary files write_pref makes for the file named `file_name`.
bool is_temporary_of(const std::string& name, const std::string& file_name) {
    const std::string prefix = file_name + temporary_infix;
    if (name.size() != prefix.size() + temporary_unique_length || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A process killed between making its temporary file and renaming it leaves the file behind. Every
// writer holds the preferences lock (and this process's mutex) while its temporary file exists, so
// one found now belongs to a write that never finished.
void remove_abandoned_temporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (!is_temporary_of(name, file_name)) continue;
        struct stat info;
        if (::fstatat(::dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(::dirfd(folder), name.c_str(), 0);
    }
    ::closedir(folder);
}

// The document goes to a new file beside the old one, which then replaces it in one step, so a
// failed or interrupted write leaves the old preferences whole.
bool write_pref(const std::string& path, const Bytes& bytes) {
    remove_abandoned_temporaries(path);
    std::string temporary = path + temporary_infix + std::string(temporary_unique_length, 'X');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t written = 0; ok && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool same_file(int fd, const std::string& path) {
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0) return true;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

file_guard::file_guard(const std::string& path) : fd_(-1) {
    // Writers replace the file; a lock taken on the file that was just replaced protects nothing,
    // so open again until the lock is held on the file the path names. Every retry follows a
    // finished write of another holder, so the loop ends.
    for (;;) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
        if (same_file(fd_, path)) return;
        ::close(fd_);
        fd_ = -1;
    }
}

file_guard::~file_guard() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

nonstd::expected<nlohmann::json> read_pref(const std::string& path, const std::string& dir, bool read_only) {
    if (::access(dir.c_str(), R_OK) != 0) {
        // The application data folder itself may be missing on a fresh account.
        if (read_only || file::mkdir_p(dir.c_str(), storage_folder_mode) != 0)
            return nonstd::make_unexpected(
                Error(CommonError::no_access, error_string(dir_not_created_message, dir.c_str())));
    }

    struct stat info;
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return nlohmann::json();
    // Anything else that cannot be read is an error: reading it as empty would let the next
    // write replace the user's preferences.
    const auto unreadable = [&] {
        return nonstd::make_unexpected(
            Error(CommonError::not_found, error_string(file_not_opened_message, path.c_str())));
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadable();
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return unreadable();
    if (bytes.empty()) return nlohmann::json();
    return nlohmann::json::from_msgpack(bytes, /*strict=*/true, /*allow_exceptions=*/true);
}

UserHolder::UserHolder(const std::string& app_id, const std::string& old_app_id, bool read_only)
    : app_id_(app_id), read_only_(read_only) {
    const PasswordEntry entry = password_entry();
    user_id_ = entry.login;
    user_name_ = entry.full_name;
    const std::string base_dir = application_support_dir(entry);
    storage_dir_ = base_dir + "/" + app_id_;
    preference_path_ = storage_dir_ + "/" + preferences_file_name;

    std::lock_guard lock(mutex);
    if (!old_app_id.empty() && ::access(preference_path_.c_str(), R_OK) != 0) migrate(base_dir, old_app_id);

    static std::once_flag host_id_once;
    std::call_once(host_id_once, [] { host_id_ = read_host_id(); });
}

void UserHolder::migrate(const std::string& base_dir, const std::string& old_app_id) {
    const std::string old_path = base_dir + "/" + old_app_id + "/" + preferences_file_name;
    if (::access(old_path.c_str(), R_OK) != 0) return;
    // A broken old file is left where it is and nothing is written: the plug-in still loads.
    try {
        nonstd::expected<nlohmann::json> value = [&] {
            file_guard guard(old_path);
            return read_pref(old_path, storage_dir_, read_only_);
        }();
        if (!value) return;
        const Bytes bytes = nlohmann::json::to_msgpack(*value);
        file_guard guard(preference_path_);
        write_pref(preference_path_, bytes);
    } catch (const std::exception& e) {
        log::warning(true, " **** UserHolder: preferences %s not migrated: %s", old_path.c_str(), e.what());
    }
}

std::string UserHolder::get_host_uuid() const {
    return host_id_;
}

nonstd::expected<nlohmann::json> UserHolder::get_defaults(const std::string& key) const {
    std::lock_guard lock(mutex);
    try {
        file_guard guard(preference_path_);
        nonstd::expected<nlohmann::json> document = read_pref(preference_path_, storage_dir_, read_only_);
        if (!document) return nonstd::make_unexpected(document.error());
        if (document->is_object()) {
            const auto found = document->find(key);
            if (found != document->end()) return *found;
        }
        return nlohmann::json();
    } catch (const std::exception& e) {
        return nonstd::make_unexpected(Error(CommonError::not_valid, e.what()));
    }
}

Error UserHolder::set_defaults(const nlohmann::json& value, const std::string& key) {
    std::lock_guard lock(mutex);
    try {
        file_guard guard(preference_path_);
        nonstd::expected<nlohmann::json> document = read_pref(preference_path_, storage_dir_, read_only_);
        if (!document) return document.error();
        // A null document becomes an object; any other non-object throws the library's type error.
        (*document)[key] = value;
        const Bytes bytes = nlohmann::json::to_msgpack(*document);
        if (read_only_) return Error::ok();
        if (!write_pref(preference_path_, bytes))
            return Error(CommonError::not_found,
                         error_string(file_not_opened_message, preference_path_.c_str()));
        return Error::ok();
    } catch (const std::exception& e) {
        return Error(CommonError::not_valid, e.what());
    }
}

Error UserHolder::reload() {
    std::lock_guard lock(mutex);
    try {
        file_guard guard(preference_path_);
        nonstd::expected<nlohmann::json> document = read_pref(preference_path_, storage_dir_, read_only_);
        if (!document) return document.error();
        return Error::ok();
    } catch (const std::exception& e) {
        // A corrupt file is an error of this call, not an exception out of the plug-in.
        return Error(CommonError::not_valid, e.what());
    }
}

}  // namespace tamsolen::platform::posix
