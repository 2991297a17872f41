// The stand-in helper applications as the plug-in starts them: what they say they received, the
// state the LUT generator restores from its preset, and how they answer command lines and presets
// they cannot use.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/test_dir.h"
#include "profiles/user.h"
#include "state/state.h"
#include "state/state_json.h"
#include "state/stream_input.h"

namespace tamsolen::apps {
namespace {

namespace fs = std::filesystem;

// The same id goes to the helpers as their container and to the User that stores the preset.
constexpr const char* kAppId = "com.tamsolen.test.apps";

// A status of -1 means that the pipe could not be opened or that the command did not exit
// normally. A program the shell cannot find gives the shell's own status, 127.
struct Outcome {
    int status = -1;
    std::string out;
};

// Runs the program with the arguments, each single-quoted (none of the tests' holds a quote);
// standard error is dropped.
Outcome run(const std::string& program, const std::vector<std::string>& arguments) {
    // The quotes keep a value with a space, such as the title "Tamsolen Breath", together as one
    // argument.
    std::string command = "'" + program + "'";
    for (const auto& a : arguments) command += " '" + a + "'";
    command += " 2>/dev/null";
    Outcome r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    // Reads until end of file, so output longer than the buffer is gathered in pieces. Appending
    // by count keeps zero bytes as well.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    // Closing waits for the command to end, so it comes after the output is drained; closing first
    // could cut off a program that is still writing.
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code, so the code has to be extracted before a test
    // can compare it with 0, 1 or 2.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Builds the lines the helpers print for their arguments, numbered from 1: {"-c", "x"} gives
// "argument 1: -c" and "argument 2: x".
std::string argument_lines(const std::vector<std::string>& arguments) {
    std::string lines;
    for (std::size_t i = 0; i < arguments.size(); ++i)
        lines += "argument " + std::to_string(i + 1) + ": " + arguments[i] + "\n";
    return lines;
}

// The flag counts as an argument of its own, which makes five. The first run compares the whole
// output, so an extra line would fail; the second looks only for the print media line, which reads
// "on" when the flag is absent.
TEST(ProfileFetcher, SaysWhatItReceived) {
    const std::vector<std::string> arguments = {"--container", kAppId, "--title", "Tamsolen Breath",
                                                "--disable-print-media"};
    const Outcome r = run(TAMSOLEN_PROFILE_FETCHER, arguments);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "ProfileFetcher received 5 arguments:\n" + argument_lines(arguments) + "print media: off\n");
    const Outcome with_print_media = run(TAMSOLEN_PROFILE_FETCHER, {"--container", kAppId, "--title", "T"});
    EXPECT_EQ(with_print_media.status, 0);
    EXPECT_NE(with_print_media.out.find("print media: on\n"), std::string::npos);
}

struct BadLine {
    const char* program;
    std::vector<std::string> arguments;
};

// Status 2 is the answer to a bad command line, distinct from the 1 for a preset that cannot be
// read. The last two generator cases differ in one word: the preset option is absent, or it is
// there without its value.
TEST(HelperApplications, RefuseCommandLinesTheyDoNotAccept) {
    const BadLine cases[] = {
        {TAMSOLEN_PROFILE_FETCHER, {}},
        {TAMSOLEN_PROFILE_FETCHER, {"--container", kAppId}},
        {TAMSOLEN_PROFILE_FETCHER, {"--container", kAppId, "--title", "T", "--print-media"}},
        {TAMSOLEN_LUT_GENERATOR, {}},
        {TAMSOLEN_LUT_GENERATOR,
         {"-c", kAppId, "--title", "T", "--gpu-lib-path", "l", "--installation-path", "b"}},
        {TAMSOLEN_LUT_GENERATOR,
         {"-c", kAppId, "--title", "T", "--gpu-lib-path", "l", "--installation-path", "b",
          "--profile-state-file"}},
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << fs::path(c.program).filename() << " with " << c.arguments.size() << " arguments");
        const Outcome r = run(c.program, c.arguments);
        EXPECT_EQ(r.status, 2);
        // Standard output stays empty on a refusal; whatever goes to standard error is dropped by
        // run.
        EXPECT_EQ(r.out, "");
    }
}

class LutGenerator : public ::testing::Test {
  protected:
    // The helper inherits this environment from the test process, so both resolve the user data
    // folder inside the temporary one.
    void SetUp() override { ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1); }

    std::vector<std::string> arguments(const std::string& preset) const {
        return {"-c",
                kAppId,
                "--title",
                "Tamsolen LUT Generator",
                "--gpu-lib-path",
                "/lib/default.metallib",
                "--installation-path",
                "/bundle",
                "--profile-state-file",
                preset};
    }
    // Stores the state as the plug-in does and returns the path of the file. The check is an
    // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    std::string preset_of(const State& state) const {
        const platform::User user(kAppId, 12);
        std::ostringstream out;
        EXPECT_FALSE(state.store(out, user));
        const std::string path = dir_ / "state.tspreset";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the helper opens it.
        std::ofstream(path) << out.str();
        return path;
    }

    tamsolen::testing::TempDir home_, dir_;
};

// Sends four edited fields through store, the generator's own reading and printing, and
// state_json::read. A field lost at any of these steps would come back with the value a fresh
// State has.
TEST_F(LutGenerator, RestoresThePresetAndSaysWhatItReceived) {
    State state;
    state.film_breath.period = 11;
    state.gate_weave.impact.value = 54;
    state.export_options.options.resolution = 0;
    state.export_options.enabled.camera_profile = false;
    const std::string preset = preset_of(state);

    const Outcome r = run(TAMSOLEN_LUT_GENERATOR, arguments(preset));
    ASSERT_EQ(r.status, 0);
    const std::string head = "LutGenerator received 10 arguments:\n" + argument_lines(arguments(preset));
    ASSERT_EQ(r.out.substr(0, head.size()), head);
    const std::size_t at = r.out.find("state:\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    // "state:\n" is 7 characters long, so the JSON starts at at + 7. Everything after it has to be
    // one readable document.
    std::istringstream printed(r.out.substr(at + 7));
    State restored;
    ASSERT_FALSE(state_json::read(printed, restored));
    EXPECT_EQ(restored.film_breath.period, 11);
    EXPECT_EQ(restored.gate_weave.impact.value, 54);
    EXPECT_EQ(restored.export_options.options.resolution, 0);
    EXPECT_FALSE(restored.export_options.enabled.camera_profile);
    // The preset is the plug-in's to remove.
    EXPECT_TRUE(fs::exists(preset));
}

TEST_F(LutGenerator, APresetItCannotReadIsAFailure) {
    // The object is never closed and the root key holds a number, so this cannot be read as a
    // state.
    std::ofstream(dir_ / "broken.tspreset") << "{\"state\": 3";
    for (const std::string& preset : {dir_ / "missing.tspreset", dir_ / "broken.tspreset"}) {
        SCOPED_TRACE(preset);
        EXPECT_EQ(run(TAMSOLEN_LUT_GENERATOR, arguments(preset)).status, 1);
    }
}

}  // namespace
}  // namespace tamsolen::apps
