/*
 * Runs small shell scripts, laid out as application bundles, through the Launcher and checks what
 * reaches them and what comes back. A test sets the bundle, then arguments and an exit callback,
 * then opens it with or without waiting. Scripts leave traces in files, and ExitRecord collects
 * the callback, which may arrive on another thread. BlockedHelper holds a script at a FIFO, so
 * tests of a running helper do not depend on timing.
 */
#include "foundation/launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/test_dir.h"

namespace tamsolen::platform {
namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes "<bundle>/Contents/MacOS/<program>" as a shell script with the given body.
void make_helper(const std::string& bundle, const std::string& program, const std::string& body,
                 fs::perms perms = fs::perms::owner_all) {
    const fs::path folder = fs::path(bundle) / "Contents" / "MacOS";
    fs::create_directories(folder);
    const fs::path path = folder / program;
    // The stream is closed at the end of this statement, so the script is complete and no longer
    // open for writing when it is launched.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, perms);
}

// Records exit callbacks; outlives any launcher that calls it.
struct ExitRecord {
    // Guards the fields below, as a callback from a launch without waiting runs on another thread.
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    int pid = 0;
    int status = 0;

    std::function<void(int, int)> callback() {
        return [this](int p, int s) {
            std::lock_guard lock(mutex);
            ++calls;
            pid = p;
            status = s;
            // Notifying while the lock is held keeps the waiting test from returning and
            // destroying the record before this call is done with it.
            changed.notify_all();
        };
    }
    // A safety net against a hang, not a measure of speed.
    bool wait_for_call() {
        std::unique_lock lock(mutex);
        // The predicate also covers a callback that arrived before the wait began.
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return calls > 0; });
    }
};

// A helper that blocks until the test writes a line into its FIFO, then exits with 3.
class BlockedHelper {
  public:
    explicit BlockedHelper(const testing::TempDir& dir) : fifo_(dir / "gate"), marker_(dir / "done") {
        EXPECT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        bundle_ = dir / "Blocked.app";
        // Opening the FIFO for reading blocks the script until a writer appears. The marker is
        // written before the exit, so it is there by the time status 3 is reported.
        make_helper(bundle_, "Blocked", "read line < '" + fifo_ + "'\necho done > '" + marker_ + "'\nexit 3");
    }
    const std::string& bundle() const { return bundle_; }
    bool finished() const { return fs::exists(marker_); }
    // Opening for writing waits until the script has opened its end, so the line cannot be lost
    // when release comes early. A test that never calls this leaves the script blocked.
    void release() { std::ofstream(fifo_) << "go\n"; }

  private:
    std::string fifo_, marker_, bundle_;
};

// A missing bundle and a bundle without its program share code 502; only the second message names
// the path that was looked for. A later open then fails with 300.
TEST(Launcher, SetUrlReportsWhatIsMissing) {
    testing::TempDir dir;
    Launcher launcher;
    const Error missing = launcher.set_url(dir / "Missing.app");
    EXPECT_EQ(missing.value(), 502);
    EXPECT_EQ(missing.message(), "Unknown error");

    fs::create_directories(dir / "Empty.app");
    const Error no_program = launcher.set_url(dir / "Empty.app");
    EXPECT_EQ(no_program.value(), 502);
    EXPECT_NE(no_program.message().find(dir / "Empty.app/Contents/MacOS/Empty"), std::string::npos)
        << no_program.message();

    // Neither failure set a program.
    EXPECT_EQ(launcher.open(true).value(), 300);
}

TEST(Launcher, ProgramNameIsTheBundleNameWithoutItsLastExtension) {
    testing::TempDir dir;
    struct Case {
        std::string bundle;  // as given to set_url
        std::string folder;  // the bundle folder on disk
        std::string program;
    };
    const Case cases[] = {
        {"Tool.app", "Tool.app", "Tool"},
        {"My.Tool.app", "My.Tool.app", "My.Tool"},
        {"Tool", "Tool", "Tool"},
        {"Slash.app/", "Slash.app", "Slash"},
    };
    for (const auto& c : cases) {
        // Each script writes a marker named after its program, so the check proves that the
        // expected one was run.
        const std::string marker = dir / (c.program + ".ran");
        make_helper(dir / c.folder, c.program, "echo ran > '" + marker + "'");
        Launcher launcher;
        ASSERT_FALSE(launcher.set_url(dir / c.bundle)) << c.bundle;
        ASSERT_FALSE(launcher.open(true)) << c.bundle;
        EXPECT_TRUE(fs::exists(marker)) << c.bundle;
    }
}

// Each call to set_arguments appends, and an empty list neither adds nor clears. The values hold
// shell syntax on purpose: a launch through a shell would expand "*" or run the touch command,
// which the check on the touched file would reveal.
TEST(Launcher, ArgumentsAccumulateAndReachTheHelperVerbatim) {
    testing::TempDir dir;
    const std::string out = dir / "args";
    make_helper(dir / "Args.app", "Args",
                "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + out + "'");
    Launcher launcher;
    ASSERT_FALSE(launcher.set_url(dir / "Args.app"));
    launcher.set_arguments({"-c", "x"});
    launcher.set_arguments({});
    const std::string touched = dir / "pwned";
    launcher.set_arguments({"--title", "y", "a b", "$(touch " + touched + ")", "; ls", "*", "\xC3\xBC", ""});
    ASSERT_FALSE(launcher.open(true));
    EXPECT_EQ(read_all(out),
              "[-c]\n[x]\n[--title]\n[y]\n[a b]\n[$(touch " + touched + ")]\n[; ls]\n[*]\n[\xC3\xBC]\n[]\n");
    EXPECT_FALSE(fs::exists(touched));
}

TEST(Launcher, ArgumentWithNulIsRefused) {
    testing::TempDir dir;
    const std::string marker = dir / "ran";
    make_helper(dir / "Nul.app", "Nul", "echo ran > '" + marker + "'");
    Launcher launcher;
    ASSERT_FALSE(launcher.set_url(dir / "Nul.app"));
    // The length is given because the text would otherwise end at the zero byte. Program arguments
    // are C strings, so passing this one on would deliver just "a".
    launcher.set_arguments({std::string("a\0b", 3)});
    EXPECT_EQ(launcher.open(true).value(), 300);
    EXPECT_FALSE(fs::exists(marker));
}

TEST(Launcher, WaitingOpenReturnsAfterTheExitCallback) {
    testing::TempDir dir;
    const std::string marker = dir / "done";
    make_helper(dir / "Quit.app", "Quit", "echo done > '" + marker + "'\nexit 7");
    ExitRecord record;
    Launcher launcher;
    ASSERT_FALSE(launcher.set_url(dir / "Quit.app"));
    launcher.set_on_exit(record.callback());
    ASSERT_FALSE(launcher.open(true));
    EXPECT_TRUE(fs::exists(marker));
    // The record is read without its lock because a waiting open returns only after the callback
    // has finished.
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.status, 7);
    EXPECT_GT(launcher.get_pid(), 0);
    EXPECT_EQ(record.pid, launcher.get_pid());
    // An exited child keeps its process id until it is waited for, so a false answer here shows
    // that it was also reaped.
    EXPECT_FALSE(Launcher::get_status(launcher.get_pid())) << "reaped before open returned";
}

TEST(Launcher, OpenWithoutWaitReturnsWhileTheHelperRuns) {
    testing::TempDir dir;
    BlockedHelper helper(dir);
    ExitRecord record;
    Launcher launcher;
    ASSERT_FALSE(launcher.set_url(helper.bundle()));
    launcher.set_on_exit(record.callback());
    ASSERT_FALSE(launcher.open(false));
    const int pid = launcher.get_pid();
    // The script is held at the FIFO until release, so these checks cannot race with its exit.
    EXPECT_TRUE(Launcher::get_status(pid));
    EXPECT_FALSE(helper.finished());
    EXPECT_EQ(record.calls, 0);

    helper.release();
    ASSERT_TRUE(record.wait_for_call());
    EXPECT_TRUE(helper.finished());
    // The callback may still be inside its own lock on the waiting thread, so the fields are read
    // under the mutex.
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.pid, pid);
    EXPECT_EQ(record.status, 3);
}

TEST(Launcher, EmptyCallbackRemovesTheNotification) {
    testing::TempDir dir;
    make_helper(dir / "Quit.app", "Quit", "exit 0");
    ExitRecord record;
    Launcher launcher;
    ASSERT_FALSE(launcher.set_url(dir / "Quit.app"));
    launcher.set_on_exit(record.callback());
    // An empty callback replaces the earlier one, so the exit goes unreported.
    launcher.set_on_exit(nullptr);
    ASSERT_FALSE(launcher.open(true));
    EXPECT_EQ(record.calls, 0);
}

TEST(Launcher, ADestroyedLauncherIsNeverCalledBack) {
    testing::TempDir dir;
    BlockedHelper helper(dir);
    auto record = std::make_shared<ExitRecord>();
    int pid = 0;
    {
        Launcher launcher;
        ASSERT_FALSE(launcher.set_url(helper.bundle()));
        launcher.set_on_exit(record->callback());
        ASSERT_FALSE(launcher.open(false));
        // The id is saved because the launcher is gone before the helper ends, and the helper must
        // still be reaped without it.
        pid = launcher.get_pid();
    }
    helper.release();
    // The background wait reaps the helper; once it is gone the waiting thread has had its chance.
    for (int i = 0; i < 6000 && Launcher::get_status(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop gives up after 6000 rounds of 10 ms, about a minute; this tells a timeout from a
    // reaped helper.
    ASSERT_FALSE(Launcher::get_status(pid));
    // A callback made just after the reaping would still show up within this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard lock(record->mutex);
    EXPECT_EQ(record->calls, 0);
}

// The callback belongs to the launcher it destroys, and it goes on to use its captures afterwards.
// The launcher must therefore keep the function alive until it returns, and must not wait for the
// thread that is running it.
TEST(Launcher, CallbackMayDestroyItsLauncher) {
    testing::TempDir dir;
    BlockedHelper helper(dir);
    ExitRecord record;
    auto launcher = std::make_unique<Launcher>();
    ASSERT_FALSE(launcher->set_url(helper.bundle()));
    std::mutex owner;
    launcher->set_on_exit([&](int pid, int status) {
        {
            std::lock_guard lock(owner);
            launcher.reset();
        }
        record.callback()(pid, status);
    });
    {
        // Held across open so that the callback, which takes the same lock, cannot destroy the
        // launcher while open is still using it.
        std::lock_guard lock(owner);
        ASSERT_FALSE(launcher->open(false));
    }
    helper.release();
    ASSERT_TRUE(record.wait_for_call());
    std::lock_guard lock(owner);
    // The callback resets the pointer before it notifies the record, so it is already null once
    // the wait succeeds.
    EXPECT_EQ(launcher, nullptr);
}

TEST(Launcher, HelperInheritsNoDescriptorBeyondStdio) {
    testing::TempDir dir;
    const std::string out = dir / "fd";
    // A number well above the standard descriptors, so a file the shell opens for itself is
    // unlikely to be mistaken for it.
    constexpr int leaked = 100;
    const int fd = ::open((dir / "open-file").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, leaked), leaked);  // dup2 clears close-on-exec
    // The script looks up its own descriptors under /proc. The line for stdout shows that the
    // launcher did not simply close everything.
    make_helper(dir / "Fds.app", "Fds",
                "if [ -e /proc/$$/fd/" + std::to_string(leaked) +
                    " ]; then echo open; else echo closed; fi > '" + out +
                    "'\n[ -e /proc/$$/fd/1 ] && echo stdout >> '" + out + "'");
    Launcher launcher;
    ASSERT_FALSE(launcher.set_url(dir / "Fds.app"));
    ASSERT_FALSE(launcher.open(true));
    EXPECT_EQ(read_all(out), "closed\nstdout\n");
    ::close(leaked);
    ::close(fd);
}

// set_url only needs the program to exist, so a missing execute permission comes to light in open,
// with the program named in the message. Since nothing ran, there is no exit to report, and a
// launcher that never started anything has process id 0.
TEST(Launcher, FailedLaunchesAreReported) {
    testing::TempDir dir;
    make_helper(dir / "Plain.app", "Plain", "exit 0", fs::perms::owner_read | fs::perms::owner_write);
    ExitRecord record;
    Launcher launcher;
    ASSERT_FALSE(launcher.set_url(dir / "Plain.app")) << "reachable, though not executable";
    launcher.set_on_exit(record.callback());
    const Error e = launcher.open(true);
    EXPECT_EQ(e.value(), 300);
    EXPECT_NE(e.message().find("Plain"), std::string::npos) << e.message();
    EXPECT_EQ(record.calls, 0);

    Launcher unset;
    EXPECT_EQ(unset.open(false).value(), 300);
    EXPECT_EQ(unset.get_pid(), 0);
}

// A launcher serves one launch, even after its helper has finished; another run needs a new
// object.
TEST(Launcher, SecondOpenIsRefused) {
    testing::TempDir dir;
    make_helper(dir / "Quit.app", "Quit", "exit 0");
    Launcher launcher;
    ASSERT_FALSE(launcher.set_url(dir / "Quit.app"));
    ASSERT_FALSE(launcher.open(true));
    EXPECT_EQ(launcher.open(true).value(), 300);
}

// For the POSIX kill call, 0 and -1 address groups of processes, so a probe that passed them on
// could report them as running. Neither is the id of a helper, and both must answer false.
TEST(Launcher, GetStatusProbesOnlyRealProcessIds) {
    EXPECT_FALSE(Launcher::get_status(0));
    EXPECT_FALSE(Launcher::get_status(-1));
    EXPECT_TRUE(Launcher::get_status(static_cast<int>(::getpid())));
    testing::TempDir dir;
    make_helper(dir / "Quit.app", "Quit", "exit 0");
    Launcher launcher;
    ASSERT_FALSE(launcher.set_url(dir / "Quit.app"));
    ASSERT_FALSE(launcher.open(true));
    EXPECT_FALSE(Launcher::get_status(launcher.get_pid()));
}

}  // namespace
}  // namespace tamsolen::platform
