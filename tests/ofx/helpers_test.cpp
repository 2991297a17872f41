// Starting the helper applications: their command lines, the state preset file (its name, its
// mode, links and names planted beforehand, its removal) and what the host is told when something
// fails. The helpers here are small scripts, or a launcher that starts nothing.

#include "ofx/helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/test_dir.h"
#include "plugin_fixture.h"
#include "state/state_json.h"

namespace tamsolen::ofx::testing {
namespace {

namespace fs = std::filesystem;
using tamsolen::testing::TempDir;

// The id shows up twice in what the helpers are given: at the start of the preset's name and as
// the container argument, so planted names are built from it.
constexpr const char* kAppId = "com.tamsolen.test.helpers";

// A file that cannot be opened reads as an empty string, so comparing it with a non-empty text
// fails instead of throwing.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The newline that ends the last line adds no empty entry: "a\nb\n" gives two lines. A script that
// prints one argument per line therefore gives exactly as many entries as arguments.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Lists one level only, in no particular order, and throws if the folder does not exist. The tests
// use it just to ask whether a folder is empty.
std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

// The order counts as much as the content: the HelperStart tests read these arguments by position
// (1, 5, 7 and 9), and the recording script takes the preset from the tenth.
TEST(HelperCommandLines, TheLutGeneratorGetsTenArguments) {
    EXPECT_EQ(helpers::lut_generator_arguments("id", "/lib", "/bundle", "/tmp/x.tspreset"),
              (std::vector<std::string>{"-c", "id", "--title", "Tamsolen LUT Generator", "--gpu-lib-path",
                                        "/lib", "--installation-path", "/bundle", "--profile-state-file",
                                        "/tmp/x.tspreset"}));
}

// 0xC000 and 0xC040 differ only in bit 0x40, so that bit alone decides whether the extra flag is
// added; the other bits have no say, as the bare print_media value shows.
TEST(HelperCommandLines, TheProfileFetcherIsToldWhenThereIsNoPrintMedia) {
    const std::vector<std::string> base = {"--container", "id", "--title", "Tamsolen Breath"};
    std::vector<std::string> without = base;
    without.push_back("--disable-print-media");
    EXPECT_EQ(helpers::profile_fetcher_arguments("id", plugin::Group{0xC000}), without);
    EXPECT_EQ(helpers::profile_fetcher_arguments("id", plugin::Group{0xC040}), base);
    EXPECT_EQ(helpers::profile_fetcher_arguments("id", plugin::Group::print_media), base);
}

// A random part that always answers `part`.
std::function<std::string()> always(const std::string& part) {
    // Captured by value, because the string passed in is often a temporary that is gone by the
    // time the function is called.
    return [part] { return part; };
}

TEST(PresetFile, IsMadeOwnerOnlyUnderARandomName) {
    TempDir dir;
    // The slash at the end is needed: the preset's name is appended to the folder text as it
    // stands.
    const std::string folder = dir.path().string() + "/";
    // Both calls get the same time and id, so only the random part can keep the two names apart.
    const auto first = helpers::write_preset(folder, kAppId, 1700000000, helpers::random_name_part, "{}");
    const auto second = helpers::write_preset(folder, kAppId, 1700000000, helpers::random_name_part, "{}");
    ASSERT_TRUE(first.has_value()) << first.error().message();
    ASSERT_TRUE(second.has_value()) << second.error().message();
    const std::string name = fs::path(*first).filename().string();
    const std::string start = std::string(kAppId) + "_1700000000_", end = ".tspreset";
    // Fatal, because the substr calls below throw when the name is shorter than the position they
    // start at.
    ASSERT_EQ(name.size(), start.size() + 16 + end.size()) << name;
    EXPECT_EQ(name.substr(0, start.size()), start);
    EXPECT_EQ(name.substr(start.size() + 16), end);
    const std::string part = name.substr(start.size(), 16);
    // With lower-case letters and digits only, the random part can hold neither a slash nor a dot,
    // so it cannot lead out of the folder.
    EXPECT_EQ(part.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << part;
    EXPECT_EQ(fs::path(*first).parent_path(), dir.path());
    // The same second gives two presets, not one written over the other.
    EXPECT_NE(*first, *second);
    struct stat info;
    // lstat does not follow a link, so the check for a regular file also rules out a symbolic link
    // under that name.
    ASSERT_EQ(::lstat(first->c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // The mask takes in the set-id and sticky bits too, so exactly read and write for the owner
    // must be set and nothing else.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(read_all(*first), "{}");
}

// The random part is the same on each try, so no free name ever turns up. The call has to give up
// with an error, neither trying for ever nor opening what is already there.
TEST(PresetFile, APlantedLinkOrFileIsNeverWrittenThrough) {
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    const std::string planted = folder + kAppId + "_5_guessed.tspreset";
    const std::string target = dir / "target";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // anything reads it.
    std::ofstream(target) << "keep";
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"link", [&] { fs::create_symlink(target, planted); }},
        {"dangling link", [&] { fs::create_symlink(dir / "nowhere", planted); }},
        {"file", [&] { std::ofstream(planted) << "theirs"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a link itself and not what it points to, so the target lives on from case to
        // case. In the first case there is nothing to remove, which is not an error.
        fs::remove(planted);
        c.plant();
        const auto made = helpers::write_preset(folder, kAppId, 5, always("guessed"), "ours");
        EXPECT_FALSE(made.has_value());
        EXPECT_EQ(read_all(target), "keep");
        // Creating a file through the dangling link would have made this one appear.
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
        // Only a plain file is read here; through a link the read would reach the target or
        // nothing. Had a link been replaced by a new file, that file would fail the comparison
        // below.
        if (!fs::is_symlink(planted)) {
            EXPECT_EQ(read_all(planted), "theirs");
        }
    }
}

TEST(PresetFile, ATakenNameIsPassedOver) {
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    std::ofstream(folder + kAppId + "_5_taken.tspreset") << "theirs";
    // The counter makes the first try hit the existing file and the second a free name, so success
    // proves that exactly the taken name was skipped.
    int calls = 0;
    const auto made = helpers::write_preset(
        folder, kAppId, 5, [&] { return ++calls == 1 ? "taken" : "free"; }, "ours");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, folder + kAppId + "_5_free.tspreset");
    EXPECT_EQ(read_all(*made), "ours");
    EXPECT_EQ(read_all(folder + kAppId + "_5_taken.tspreset"), "theirs");
}

TEST(PresetFile, AMissingFolderIsAnError) {
    TempDir dir;
    const auto made = helpers::write_preset(dir / "missing/", kAppId, 5, helpers::random_name_part, "ours");
    ASSERT_FALSE(made.has_value());
    EXPECT_NE(made.error().message().find("could not be created"), std::string::npos)
        << made.error().message();
    // The missing folder is not created on the way, and no stray file lands in its parent.
    EXPECT_TRUE(files_in(dir.path()).empty());
}

// A launcher that starts nothing and never calls back, as a platform whose exit notice comes after
// the launcher is gone; it keeps what it was given.
struct SilentLauncher : platform::LauncherProtocol {
    // Kept outside the launcher, since the launcher may already be destroyed when the test looks
    // at what happened.
    struct Record {
        std::string url;
        std::vector<std::string> arguments;
        bool opened = false;
        bool has_callback = false;
        Error open_result = Error::ok();
    };
    explicit SilentLauncher(Record& record) : record(record) {}
    // Accepts a path with nothing behind it, so a start can be followed without installing a
    // helper.
    Error set_url(const std::string& path) override {
        record.url = path;
        return Error::ok();
    }
    // Appends, so arguments handed over in several calls would all be counted.
    void set_arguments(const std::vector<std::string>& arguments) override {
        record.arguments.insert(record.arguments.end(), arguments.begin(), arguments.end());
    }
    // The attempt is noted even when the answer is an error.
    Error open(bool) override {
        record.opened = true;
        return record.open_result;
    }
    // Only notes that there was a callback and lets it go; whatever the callback was meant to do
    // never happens.
    void set_on_exit(std::function<void(int, int)> callback) override {
        record.has_callback = bool(callback);
    }
    int get_pid() override { return 0; }
    // The record has to outlive the launcher.
    Record& record;
};

// Bundle, presets and records live in three separate folders, so a file found in the presets
// folder can only be a preset and never something a script wrote. Tests change the environment
// after SetUp to replace the launcher, the clock or the random part.
class HelperStart : public DataHome {
  protected:
    void SetUp() override {
        DataHome::SetUp();
        user_ = std::make_shared<platform::User>(kAppId, 12);
        environment_.installation_path = (bundle_dir_.path() / "Test.ofx.bundle").string();
        environment_.gpu_lib_path = "/nowhere/default.metallib";
        environment_.preset_folder = presets_.path().string() + "/";
        // Keeps each message, so the tests can count them: a failure must be told once, not once
        // per layer.
        environment_.report_error = [this](const std::string& text) { messages_.push_back(text); };
        state_.film_breath.period = 11;
        state_.export_options.options.resolution = 0;
    }

    // A helper program that keeps its arguments and the preset's content beside it.
    void install(const char* app, const std::string& body) {
        // For "LutGenerator" this ends in
        // Contents/apps/LutGenerator.app/Contents/MacOS/LutGenerator.
        const fs::path folder = fs::path(environment_.installation_path) / "Contents" / "apps" /
                                (std::string(app) + ".app") / "Contents" / "MacOS";
        fs::create_directories(folder);
        const fs::path program = folder / app;
        // The stream must be closed before the script is started, as some systems refuse to
        // execute a file that is open for writing.
        std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(program, fs::perms::owner_all);
    }
    void install_recording(const char* app) {
        // printf repeats its format for each argument, giving one line apiece. The braces in ${10}
        // are needed, since $10 would mean $1 followed by a zero. With fewer than ten arguments it
        // is empty and no preset is copied. The marker file comes last, after the other records.
        install(app, "printf '%s\\n' \"$@\" > '" + (records_ / "arguments") + "'\n" +
                         "if [ -n \"${10}\" ]; then cat \"${10}\" > '" + (records_ / "preset") + "'; fi\n" +
                         "touch '" + (records_ / "started") + "'");
    }
    bool started() const { return fs::exists(records_ / "started"); }

    TempDir bundle_dir_, presets_, records_;
    helpers::Environment environment_;
    std::shared_ptr<platform::User> user_;
    State state_;
    std::vector<std::string> messages_;
};

// Nothing is installed, so the bundle holds no program to start.
TEST_F(HelperStart, AMissingLutGeneratorIsOneErrorAndNoPreset) {
    helpers::open_lut_generator(environment_, state_, user_);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(files_in(presets_.path()).empty());
}

TEST_F(HelperStart, TheLutGeneratorReadsThePresetWhichIsGoneAfterwards) {
    install_recording("LutGenerator");
    helpers::open_lut_generator(environment_, state_, user_);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    // The records are read straight after the call with no waiting, so the call must not return
    // before the script has finished.
    ASSERT_TRUE(started());
    const std::vector<std::string> arguments = lines_of(read_all(records_ / "arguments"));
    ASSERT_EQ(arguments.size(), 10u);
    EXPECT_EQ(arguments[1], kAppId);
    EXPECT_EQ(arguments[5], environment_.gpu_lib_path);
    EXPECT_EQ(arguments[7], environment_.installation_path);
    EXPECT_EQ(fs::path(arguments[9]).parent_path(), presets_.path());
    // The preset is the state as it stores, and nothing of it is left.
    std::ostringstream stored;
    // store returns an error object; false means that it worked.
    ASSERT_FALSE(state_.store(stored, *user_));
    EXPECT_EQ(read_all(records_ / "preset"), stored.str());
    EXPECT_FALSE(fs::exists(arguments[9]));
    EXPECT_TRUE(files_in(presets_.path()).empty());
}

TEST_F(HelperStart, APresetThatCannotBeWrittenIsReportedAndNothingStarts) {
    install_recording("LutGenerator");
    // Replaces the folder from SetUp with one that does not exist; the helper itself is in place,
    // so only the preset can fail.
    environment_.preset_folder = presets_ / "missing/";
    helpers::open_lut_generator(environment_, state_, user_);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("preset"), std::string::npos) << messages_[0];
    EXPECT_FALSE(started());
}

TEST_F(HelperStart, APlantedPresetNameStopsTheStart) {
    install_recording("LutGenerator");
    // A fixed clock and a fixed random part make the name predictable, so the link can be planted
    // at exactly the place the preset would go.
    environment_.now = [] { return std::time_t{7}; };
    environment_.random_part = always("guessed");
    const std::string planted = environment_.preset_folder + kAppId + "_7_guessed.tspreset";
    fs::create_symlink(records_ / "target", planted);
    helpers::open_lut_generator(environment_, state_, user_);
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(started());
    EXPECT_FALSE(fs::exists(records_ / "target"));
    // Clean-up after the failure must not delete a name that the call did not create.
    EXPECT_TRUE(fs::is_symlink(planted));
}

TEST_F(HelperStart, ThePresetGoesEvenWhenNoExitNoticeComes) {
    SilentLauncher::Record record;
    environment_.make_launcher = [&] { return std::make_unique<SilentLauncher>(record); };
    helpers::open_lut_generator(environment_, state_, user_);
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(record.opened);
    // The callback was registered but is never called, so the removal checked below cannot depend
    // on it.
    EXPECT_TRUE(record.has_callback);
    EXPECT_EQ(record.url, environment_.installation_path + "/Contents/apps/LutGenerator.app");
    ASSERT_EQ(record.arguments.size(), 10u);
    EXPECT_FALSE(fs::exists(record.arguments[9]));
    EXPECT_TRUE(files_in(presets_.path()).empty());
}

TEST_F(HelperStart, AFailedStartIsReportedAndLeavesNoPreset) {
    SilentLauncher::Record record;
    record.open_result = Error(CommonError::not_supported, "cannot start");
    environment_.make_launcher = [&] { return std::make_unique<SilentLauncher>(record); };
    helpers::open_lut_generator(environment_, state_, user_);
    // The launcher's own text reaches the host unchanged and just once.
    EXPECT_EQ(messages_, std::vector<std::string>{"cannot start"});
    EXPECT_TRUE(files_in(presets_.path()).empty());
}

TEST_F(HelperStart, WithoutAUserTheLutGeneratorIsNotStarted) {
    // Installed on purpose: if nothing starts, the reason is the missing user and not a missing
    // program.
    install_recording("LutGenerator");
    helpers::open_lut_generator(environment_, state_, nullptr);
    EXPECT_EQ(messages_, std::vector<std::string>{"user container error"});
    EXPECT_FALSE(started());
}

TEST_F(HelperStart, TheProfileFetcherGetsItsCommandLine) {
    install_recording("ProfileFetcher");
    // This group lacks bit 0x40, hence the fifth argument.
    helpers::open_profile_fetcher(environment_, plugin::Group{0xC000}, user_);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(lines_of(read_all(records_ / "arguments")),
              (std::vector<std::string>{"--container", kAppId, "--title", "Tamsolen Breath",
                                        "--disable-print-media"}));
}

TEST_F(HelperStart, AMissingProfileFetcherIsOneError) {
    helpers::open_profile_fetcher(environment_, plugin::Group{0xC000}, user_);
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(HelperStart, WithoutAUserTheProfileFetcherIsNotStartedAndNothingIsSaid) {
    install_recording("ProfileFetcher");
    helpers::open_profile_fetcher(environment_, plugin::Group{0xC000}, nullptr);
    // Unlike the LUT generator, which reports "user container error" in the same situation, this
    // one stays silent.
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(started());
}

}  // namespace
}  // namespace tamsolen::ofx::testing
