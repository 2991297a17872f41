#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error.h"

namespace tamsolen::platform {

// Starts a helper application of the bundle as a child process.
class LauncherProtocol {
  public:
    virtual ~LauncherProtocol() = default;

    // path names a helper bundle "<Name>.app"; its program is "Contents/MacOS/<Name>" inside it.
    virtual Error set_url(const std::string& path) = 0;
    // Appended to the arguments given before; the program name is not among them.
    virtual void set_arguments(const std::vector<std::string>& arguments) = 0;
    // Starts the helper; with wait, returns after it has exited and the exit callback has run.
    virtual Error open(bool wait) = 0;
    // Called once with (process id, termination status) when the helper ends; an empty callback
    // removes the notification. Without wait it runs on another thread.
    virtual void set_on_exit(std::function<void(int, int)> callback) = 0;
    // The helper's process id; 0 before it has been started.
    virtual int get_pid() = 0;
};

class Launcher : public LauncherProtocol {
  public:
    Launcher();
    ~Launcher() override;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    Error set_url(const std::string& path) override;
    void set_arguments(const std::vector<std::string>& arguments) override;
    Error open(bool wait) override;
    void set_on_exit(std::function<void(int, int)> callback) override;
    int get_pid() override;

    // True when a process with that id exists and this process may signal it.
    static bool get_status(int pid);

  private:
    std::unique_ptr<LauncherProtocol> impl_;
};

}  // namespace tamsolen::platform
