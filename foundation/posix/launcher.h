#pragma once

// The Linux launcher behind platform::Launcher: posix_spawn with an argument vector. Private to
// foundation.

#include <memory>

#include "foundation/launcher.h"

namespace tamsolen::platform::posix {

namespace impl {
struct LauncherHolder;
}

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

    static bool get_status(int pid);

  private:
    // Shared only with the thread that waits for a helper started without wait, and only weakly.
    std::shared_ptr<impl::LauncherHolder> holder_;
};

}  // namespace tamsolen::platform::posix

namespace tamsolen::platform::impl {

class Launcher final : public posix::Launcher {};

}  // namespace tamsolen::platform::impl
