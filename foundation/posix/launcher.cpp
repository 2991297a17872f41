#include "foundation/posix/launcher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "foundation/file.h"
#include "foundation/posix/paths.h"

extern char** environ;

namespace tamsolen::platform::posix {

namespace impl {

struct LauncherHolder {
    std::string bundle_path;
    std::string executable;  // empty until set_url has found the program
    std::vector<std::string> arguments;
    pid_t pid = 0;
    bool launched = false;

    // Guards on_exit between the launcher and the thread that reports the exit. Recursive, so that
    // a callback may destroy its own launcher.
    std::recursive_mutex exit_mutex;
    std::function<void(int, int)> on_exit;
};

}  // namespace impl

namespace {

constexpr const char* bundle_program_folder = "/Contents/MacOS/";
constexpr int first_inherited_descriptor_closed = 3;  // stdin, stdout and stderr stay
constexpr int unknown_status = -1;

constexpr const char* unreachable_program_message = "Helper program %s could not be reached: %s";
constexpr const char* no_program_message = "Helper application %s has no program to start";
constexpr const char* already_started_message = "Helper application %s has already been started";
constexpr const char* nul_in_argument_message = "Argument %zu of helper application %s holds a NUL character";
constexpr const char* spawn_failed_message = "Helper program %s could not be started: %s";

// The status the platform reports for an ended task: the exit code, or the signal that ended it.
int termination_status(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return WTERMSIG(wait_status);
    return wait_status;
}

// Waits for the child; when someone else has reaped it (a host that ignores SIGCHLD) the
// status is unknown.
int wait_for_exit(pid_t pid) {
    int status = 0;
    pid_t result;
    while ((result = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return result == pid ? termination_status(status) : unknown_status;
}

void notify_exit(impl::LauncherHolder& holder, pid_t pid, int status) {
    std::lock_guard lock(holder.exit_mutex);
    // A copy, so that the callback survives its launcher being destroyed from inside it.
    const std::function<void(int, int)> callback = holder.on_exit;
    if (callback) callback(static_cast<int>(pid), status);
}

class SpawnSettings {
  public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
    }
    ~SpawnSettings() {
        ::posix_spawnattr_destroy(&attributes_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // The helper gets no descriptor of the host beyond stdio, and starts with no blocked or ignored
    // signal that the host happened to have.
    int prepare() {
        if (int rc = close_inherited_descriptors(); rc != 0) return rc;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        if (int rc = ::posix_spawnattr_setsigmask(&attributes_, &none); rc != 0) return rc;
        if (int rc = ::posix_spawnattr_setsigdefault(&attributes_, &all); rc != 0) return rc;
        return ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    int close_inherited_descriptors() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        return ::posix_spawn_file_actions_addclosefrom_np(&actions_, first_inherited_descriptor_closed);
#else
        // Without closefrom: close every descriptor open right now.
        const long limit = ::sysconf(_SC_OPEN_MAX);
        for (int fd = first_inherited_descriptor_closed; fd < limit; ++fd) {
            if (::fcntl(fd, F_GETFD) == -1) continue;
            if (int rc = ::posix_spawn_file_actions_addclose(&actions_, fd); rc != 0) return rc;
        }
        return 0;
#endif
    }

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

Launcher::Launcher() : holder_(std::make_shared<impl::LauncherHolder>()) {}

Launcher::~Launcher() {
    // After this no exit callback is delivered; a callback already running finishes first.
    std::lock_guard lock(holder_->exit_mutex);
    holder_->on_exit = nullptr;
}

Error Launcher::set_url(const std::string& path) {
    holder_->bundle_path = path;
    if (::access(path.c_str(), R_OK) != 0) return Error(CommonError::not_found, std::string());

    const std::string bundle = without_trailing_separators(path);
    const std::string name = file::deleting_extension(file::last_component(bundle));
    const std::string program = bundle + bundle_program_folder + name;
    struct stat info;
    if (::stat(program.c_str(), &info) != 0) {
        const int error = errno;
        return Error(CommonError::not_found,
                     error_string(unreachable_program_message, program.c_str(), std::strerror(error)));
    }
    holder_->executable = program;
    return Error::ok();
}

void Launcher::set_arguments(const std::vector<std::string>& arguments) {
    holder_->arguments.insert(holder_->arguments.end(), arguments.begin(), arguments.end());
}

Error Launcher::open(bool wait) {
    try {
        // Kept alive to the end of this call, even if the exit callback destroys the launcher.
        const std::shared_ptr<impl::LauncherHolder> keep = holder_;
        impl::LauncherHolder& holder = *keep;
        if (holder.launched)
            return Error(CommonError::not_supported,
                         error_string(already_started_message, holder.bundle_path.c_str()));
        if (holder.executable.empty())
            return Error(CommonError::not_supported,
                         error_string(no_program_message, holder.bundle_path.c_str()));

        // The argument vector goes to the program as it is: no shell ever sees it.
        std::vector<char*> argv;
        argv.reserve(holder.arguments.size() + 2);
        argv.push_back(holder.executable.data());
        for (std::size_t i = 0; i < holder.arguments.size(); ++i) {
            std::string& argument = holder.arguments[i];
            if (argument.find('\0') != std::string::npos)
                return Error(CommonError::not_supported,
                             error_string(nul_in_argument_message, i, holder.bundle_path.c_str()));
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);

        SpawnSettings settings;
        int rc = settings.prepare();
        pid_t pid = 0;
        if (rc == 0)
            rc = ::posix_spawn(&pid, holder.executable.c_str(), settings.actions(), settings.attributes(),
                               argv.data(), environ);
        if (rc != 0)
            return Error(CommonError::not_supported,
                         error_string(spawn_failed_message, holder.executable.c_str(), std::strerror(rc)));
        holder.pid = pid;
        holder.launched = true;

        if (wait) {
            notify_exit(holder, pid, wait_for_exit(pid));
        } else {
            // The waiting thread holds the launcher's state only weakly: a launcher that is gone
            // is never called back.
            std::thread([weak = std::weak_ptr<impl::LauncherHolder>(keep), pid] {
                const int status = wait_for_exit(pid);
                if (const auto holder = weak.lock()) notify_exit(*holder, pid, status);
            }).detach();
        }
        return Error::ok();
    } catch (const std::exception& e) {
        return Error(CommonError::exception, e.what());
    }
}

void Launcher::set_on_exit(std::function<void(int, int)> callback) {
    std::lock_guard lock(holder_->exit_mutex);
    holder_->on_exit = std::move(callback);
}

int Launcher::get_pid() {
    return static_cast<int>(holder_->pid);
}

bool Launcher::get_status(int pid) {
    return pid > 0 && ::kill(pid, 0) == 0;
}

}  // namespace tamsolen::platform::posix
