/*
 * Runs the render command as a separate process and judges it from outside, by exit status,
 * printed text and files written. Each test makes its inputs in a temporary folder, builds an
 * argument list, sends it through a shell and reads the results back with OpenCV or the host's own
 * image reader. Environment variables set in the test process reach the command by inheritance;
 * that is how faults are switched on in the test plug-in, and they must be unset again before the
 * next run.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <string>
#include <tuple>

#include "host/image_io.h"
#include "tests/fixtures/kernel_library_files.h"
#include "tests/host/gain_fixture.h"

namespace tamsolen::host {
namespace {

namespace fs = std::filesystem;

struct CommandResult {
    // Stays -1 when the pipe can't be opened or the shell doesn't exit normally, so it can't be
    // mistaken for success.
    int status = -1;
    std::string out;  // stdout and stderr together
};

// Every argument is single-quoted for the shell; none of the tests' arguments holds a quote.
CommandResult run_with(const std::string& program, const std::vector<std::string>& args) {
    std::string command = "'" + program + "'";
    for (const auto& a : args) command += " '" + a + "'";
    // popen reads standard output only; joining the two streams here lets the tests look for error
    // messages in the same text.
    command += " 2>&1";
    CommandResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    // The pipe has been read to its end by now. Closing it earlier could cut off a command that is
    // still writing, and pclose is also what yields the exit status.
    int status = pclose(pipe);
    // pclose returns a wait status, not the exit code itself, so it has to be unpacked before it
    // is compared with 0 or 124.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

CommandResult run(const std::vector<std::string>& args) {
    return run_with(TAMSOLEN_RENDER_COMMAND, args);
}

// The command through a shell that first makes every file write past `blocks` of 512 bytes fail
// with EFBIG, as a full disk would fail it: SIGXFSZ is ignored, so that the write returns the error
// instead of killing the process, and both hold across exec.
CommandResult run_on_a_full_disk(int blocks, const std::string& program,
                                 const std::vector<std::string>& args) {
    // After "-c" and the script, the shell takes the next word as $0 and the rest as $@, so the
    // program and its arguments pass through without being parsed again. The script holds double
    // quotes only, which keeps it intact inside the single quotes of run_with. Because of exec,
    // the status that comes back is the program's own.
    std::vector<std::string> shell = {
        "-c", "trap \"\" XFSZ; ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"", program};
    shell.insert(shell.end(), args.begin(), args.end());
    return run_with("sh", shell);
}

class RenderCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // OpenCV keeps its EXR codec off unless this is set. It is needed in this process for
        // writing fixtures, and the command inherits it.
        setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 1);
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("tamsolen-render-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A 64 x 48 fixture written through OpenCV: 3 channels, so the command must add the alpha.
    std::string write_fixture(const std::string& name, int type, double value) {
        // cv::Mat takes rows before columns, so 48 is the height. A value of 200 gives red 200,
        // green 50 and blue 100: three different numbers, so that swapped channels show up.
        cv::Mat image(48, 64, type, cv::Scalar(value * 0.5, value * 0.25, value));  // B, G, R
        EXPECT_TRUE(cv::imwrite(path(name), image));
        return path(name);
    }

    fs::path dir_;
};

TEST_F(RenderCommand, ListsThePlugins) {
    CommandResult r = run({"--bundle", testing::kGainBundle, "--list"});
    EXPECT_EQ(r.status, 0) << r.out;
    // Compares the whole output, so an extra line or a warning fails the test too. The fields are
    // separated by tabs: identifier, label, version, contexts.
    EXPECT_EQ(r.out, "org.tamsolen.test.gain\tTest Gain\t1.2\tfilter,general\n");
}

TEST_F(RenderCommand, DescribesClipsAndParametersAsJson) {
    CommandResult r = run({"--bundle", testing::kGainBundle, "--describe"});
    ASSERT_EQ(r.status, 0) << r.out;
    auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["identifier"], "org.tamsolen.test.gain");
    ASSERT_EQ(json["clips"].size(), 2u);
    EXPECT_EQ(json["clips"][0]["name"], "Source");
    EXPECT_EQ(json["clips"][0]["components"], nlohmann::json::array({"OfxImageComponentRGBA"}));
    nlohmann::json gain, channels;
    // Parameters are found by name, so their order is not tested, whereas the clips above are
    // checked by position. A parameter that is absent leaves a null value, and the comparisons
    // below fail.
    for (const auto& p : json["params"]) {
        if (p["name"] == "gain") gain = p;
        if (p["name"] == "channels") channels = p;
    }
    EXPECT_EQ(gain["type"], "OfxParamTypeDouble");
    EXPECT_EQ(gain["default"], 1.0);
    EXPECT_EQ(gain["range"]["min"], 0.0);
    EXPECT_EQ(gain["range"]["max"], 10.0);
    EXPECT_EQ(gain["parent"], "gainGroup");
    EXPECT_EQ(gain["secret"], false);
    // An assertion that ends the test, because the next lines index into this array.
    ASSERT_EQ(channels["options"].size(), 2u);
    EXPECT_EQ(channels["options"][1]["name"], "color");
    EXPECT_EQ(channels["options"][1]["label"], "Colour Only");
}

TEST_F(RenderCommand, RendersAPngWithAnOpaqueAlpha) {
    std::string in = write_fixture("in.png", CV_8UC3, 200);
    CommandResult r = run(
        {"--bundle", testing::kGainBundle, "--input", in, "--output", path("out.png"), "--set", "gain=0.5"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("rendered 1 frame in"), std::string::npos) << r.out;
    cv::Mat out = cv::imread(path("out.png"), cv::IMREAD_UNCHANGED);
    // The input had three channels; four here show that an alpha was added.
    ASSERT_EQ(out.type(), CV_8UC4);
    cv::Vec4b p = out.at<cv::Vec4b>(10, 20);  // B, G, R, A
    // Half of the fixture's 200, 50 and 100 gives 100, 25 and 50, with one step allowed for
    // rounding.
    EXPECT_NEAR(p[2], 100, 1);
    EXPECT_NEAR(p[1], 25, 1);
    EXPECT_NEAR(p[0], 50, 1);
    // The gain covers alpha as well by default: 255 * 0.5 = 127.5, which is rounded up to 128.
    EXPECT_EQ(p[3], 128);  // the opaque alpha times the gain
}

TEST_F(RenderCommand, RendersAnExrKeepingFloatsAndKeyframes) {
    std::string in = write_fixture("in.exr", CV_32FC3, 2.0);
    CommandResult r =
        run({"--bundle", testing::kGainBundle, "--input", in, "--output", path("out.%04d.exr"), "--frames",
             "0-2", "--set", "gain@0=1", "--set", "gain@2=3", "--set", "channels=color"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("rendered 3 frames"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3/3 frames"), std::string::npos) << r.out;
    // Only frames 0 and 2 have keys, 1 and 3. Frame 1 lies halfway between them and must come out
    // as 2, so the red values are 2, 4 and 6. The %04d in the output pattern gives the four-digit
    // names.
    const std::pair<const char*, float> frames[] = {
        {"out.0000.exr", 1.0f}, {"out.0001.exr", 2.0f}, {"out.0002.exr", 3.0f}};
    for (const auto& [name, gain] : frames) {
        auto image = read_image(path(name));
        ASSERT_TRUE(image) << image.error();
        // The host's reader gives red first, unlike OpenCV's blue-first order in the PNG test.
        const float* p = image->pixel(5, 5);
        EXPECT_FLOAT_EQ(p[0], 2.0f * gain) << name;  // red, above 1: the floats survive
        EXPECT_FLOAT_EQ(p[3], 1.0f) << name;         // colour only: alpha untouched
    }
}

// The compression byte of an EXR file's header: the attribute is its name, its type name (both
// "compression"), a four-byte size and one byte (0 none, 1 rle, 2 zips, 3 zip, 4 piz, ...).
int exr_compression(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The explicit length is needed because the text contains null characters: each "compression"
    // takes 11 bytes and its null one more, so 2 * 12 = 24. Without it the key would stop at the
    // first null.
    const std::string key("compression\0compression\0", 24);
    const std::size_t at = bytes.find(key);
    // After the key come four size bytes and the value, so five more bytes must exist. A missing
    // or cut attribute gives -1, which matches no compression.
    if (at == std::string::npos || at + key.size() + 5 > bytes.size()) return -1;
    // Skips the 24 bytes of the key and the 4 of the size. The cast keeps values above 127 from
    // turning negative.
    return static_cast<unsigned char>(bytes[at + key.size() + 4]);
}

// Half or float as asked, compressed as asked (a fast compression unless told), frames written while
// the next renders each with its own pixels.
TEST_F(RenderCommand, WritesExrFramesAtTheDepthAndCompressionAsked) {
    std::string in = write_fixture("in.exr", CV_32FC3, 2.0);
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        // The number expected from exr_compression for these arguments; with no arguments at all
        // it is 2, the zips method.
        int compression;
    };
    const Case cases[] = {
        {"default", {}, 2},
        {"piz", {"--compression", "piz"}, 4},
        {"none", {"--compression", "none", "--depth", "half"}, 0},
    };
    for (const Case& c : cases) {
        // Keys of 1 at frame 1 and 3 at frame 3 make the gain equal to the frame number. Frames
        // written under the wrong name, or overwritten while the next one renders, would therefore
        // show the wrong red.
        std::vector<std::string> args{"--bundle", testing::kGainBundle,
                                      "--input",  in,
                                      "--output", path(std::string(c.name) + ".%d.exr"),
                                      "--frames", "1-3",
                                      "--set",    "gain@1=1",
                                      "--set",    "gain@3=3"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        CommandResult r = run(args);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.out;
        for (int frame = 1; frame <= 3; ++frame) {
            const std::string file = path(std::string(c.name) + "." + std::to_string(frame) + ".exr");
            EXPECT_EQ(exr_compression(file), c.compression) << file;
            auto image = read_image_file(file);
            ASSERT_TRUE(image) << image.error();
            // Only the case that also passes --depth has more than two extra words, so the length
            // tells which depth to expect. A new case with further options other than half depth
            // would break this test.
            EXPECT_EQ(image->depth, c.extra.size() > 2 ? Depth::Half : Depth::Float) << file;
            // The fixture's red is 2, so frames 1, 2 and 3 hold 2, 4 and 6; all of these are exact
            // in half floats as well.
            EXPECT_FLOAT_EQ(image->image.pixel(5, 5)[0], 2.0f * float(frame)) << file;
        }
    }
    // An unknown compression name must be refused with a message that names the option, not
    // replaced by the default.
    CommandResult r = run({"--bundle", testing::kGainBundle, "--input", in, "--output", path("o.exr"),
                           "--compression", "jpeg"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("--compression takes"), std::string::npos) << r.out;
}

TEST_F(RenderCommand, FailuresExitWithAClearMessage) {
    std::string in = write_fixture("in.png", CV_8UC3, 100);
    std::string bundle = testing::kGainBundle;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each row breaks one thing: a path, a parameter name, an option value, the output pattern,
    // the output format or the choice of action. The messages are fragments, so the wording around
    // them may change without breaking the test.
    const Case cases[] = {
        {{"--bundle", path("Missing.ofx.bundle"), "--list"}, "no plug-in bundle"},
        {{"--bundle", bundle, "--input", path("none.png"), "--output", path("o.png")}, "no image file"},
        {{"--bundle", bundle, "--input", in, "--output", path("o.png"), "--set", "nothing=1"},
         "no parameter"},
        {{"--bundle", bundle, "--input", in, "--output", path("o.png"), "--set", "channels=blue"},
         "is not an option"},
        {{"--bundle", bundle, "--input", in, "--output", path("o%s.png")}, "is not a frame pattern"},
        {{"--bundle", bundle, "--input", in, "--output", path("o.png"), "--frames", "0-3"},
         "must be a frame pattern"},
        {{"--bundle", bundle, "--input", in, "--output", path("o.unknownformat")}, "cannot write image"},
        {{"--bundle", bundle}, "give --list"},
    };
    for (const auto& c : cases) {
        CommandResult r = run(c.args);
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // The command's own prefix shows that the message was reported by the command and not by
        // the shell that started it.
        EXPECT_NE(r.out.find("tamsolen-render: "), std::string::npos) << r.out;
    }
}

TEST_F(RenderCommand, APlugInFailureIsReported) {
    std::string in = write_fixture("in.png", CV_8UC3, 100);
    // Set around this one run only. The variable lives in the test process, so leaving it set
    // would make the plug-in fail in later tests of the same process.
    setenv("TAMSOLEN_TEST_GAIN_FAULT", "render", 1);
    CommandResult r = run({"--bundle", testing::kGainBundle, "--input", in, "--output", path("o.png")});
    unsetenv("TAMSOLEN_TEST_GAIN_FAULT");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("failed to render frame 0 (kOfxStatFailed)"), std::string::npos) << r.out;
}

// Hostile runs: each ends with a clear error, a non-zero exit and no file written, or with a
// correct render. A run that hangs or runs away is stopped by the time limit and fails.
TEST_F(RenderCommand, HostileRunsEndCleanly) {
    // In seconds, passed as the first argument of the timeout program, which exits with 124 when
    // it has to stop the command.
    constexpr const char* kTimeLimit = "120";
    const std::string in = write_fixture("in.png", CV_8UC3, 100);
    const std::string bundle = testing::kGainBundle;
    {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the command runs.
        std::ofstream(path("text.png")) << "not an image at all\n";
        const auto size = fs::file_size(in);
        fs::copy_file(in, path("truncated.png"));
        fs::resize_file(path("truncated.png"), size / 2);
        fs::create_directory(path("taken.png"));  // an output name held by a folder
        // The fixture with bytes in the middle of its compressed pixels changed.
        fs::copy_file(in, path("broken.png"));
        // Opening for both reading and writing keeps the existing contents; with output alone the
        // file would be emptied first. The stream closes at the end of this block, which flushes
        // the changed bytes before any run.
        std::fstream broken(path("broken.png"), std::ios::in | std::ios::out | std::ios::binary);
        broken.seekp(std::streamoff(size / 2));
        broken.write("\xde\xad\xbe\xef\xde\xad\xbe\xef", 8);
        // A portable pixmap whose header claims more pixels than the host holds, and one whose
        // pixels stop halfway.
        std::ofstream(path("huge.ppm"), std::ios::binary) << "P6\n20000 20000\n255\n" << std::string(64, 'x');
        // 64 * 24 * 3 = 4608 bytes stand where the header announces 64 * 48 * 3 = 9216.
        std::ofstream(path("cut.ppm"), std::ios::binary) << "P6\n64 48\n255\n"
                                                         << std::string(64 * 24 * 3, 'x');
    }
    // The shipped bundle copied with its kernel library cut in the segments the loader maps, as an
    // interrupted copy leaves it.
    const fs::path damaged =
        dir_.string() + "-damaged/" + fs::path(TAMSOLEN_PLUGIN_BUNDLE).filename().string();
    // The copy lies beside dir_ and not in it, so it doesn't appear among the files that are
    // compared later. The bundle keeps its own file name.
    fs::create_directories(damaged.parent_path());
    fs::copy(TAMSOLEN_PLUGIN_BUNDLE, damaged, fs::copy_options::recursive);
    const std::string library = (damaged / "Contents/Resources/default.metallib").string();
    // Source and target are the same path, so the copied library is replaced in place; the bundle
    // that was built stays as it is.
    fixtures::write_damaged_library(library, library, fixtures::LibraryDamage::cut_in_segments);
    // Images the plug-in's device cannot hold: one texel wider, and one texel taller, than 16384.
    for (const auto& [name, width, height] :
         {std::tuple{"wide.png", 16385, 2}, std::tuple{"tall.png", 2, 16385}}) {
        // Height comes first for cv::Mat, while the tuples list the width first. At 16385 texels
        // each image is one past the limit in one direction and only 2 in the other, which keeps
        // them small.
        cv::Mat image(height, width, CV_8UC3, cv::Scalar(25, 50, 100));
        ASSERT_TRUE(cv::imwrite(path(name), image));
    }
    // Taken once all the inputs exist; an input created after this would be counted as a file left
    // behind by the command.
    const std::set<std::string> before = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }();
    // One run and what it must leave behind. An empty "written" means the run has to fail;
    // otherwise it has to succeed and write exactly those files.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* fault;  // TAMSOLEN_TEST_GAIN_FAULT, or null
        // Looked for in successful runs too, where it may be a warning such as the one for a value
        // outside its range.
        std::string message;
        // A correct render: the files written and the red of their pixel (10, 20); none on failure.
        std::vector<std::string> written = {};
        int red = 0;
        // The 512-byte blocks a file may hold before its writes fail as on a full disk; -1 for no limit.
        int disk_blocks = -1;
        // Added to the expected red in both directions; the two runs with film periods of the
        // shipped plug-in allow 4.
        int tolerance = 1;  // of the red: the film look's breath moves it a little
    };
    const std::string out = path("o.png");
    const std::vector<std::string> base = {"--bundle", bundle, "--input", in};
    // Takes its list by value and copies the common arguments, so a case can't change what the
    // next one gets.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // The fixture's red is 100, and the default gain of 1 keeps it. A gain of 1e9 is held at 10,
    // giving 1000, which eight bits store as 255; -5 is held at 0. The ranges ending at 2147483647
    // matter because a counter stepped past that frame would overflow an int, and "-2147483648"
    // must be read as one negative frame, not as a range. A disk limit of 0 refuses the first
    // byte, while 1 lets 512 bytes in.
    const Case cases[] = {
        {"render fails", with({"--output", out}), "render", "failed to render frame 0 (kOfxStatFailed)"},
        {"render runs out of memory", with({"--output", out}), "render:memory",
         "failed to render frame 0 (kOfxStatErrMemory)"},
        {"sequence fails to begin", with({"--output", out}), "beginSequenceRender",
         "failed to begin the sequence"},
        {"last frame an int holds",
         with({"--output", out, "--frames", "2147483647"}),
         nullptr,
         "rendered 1 frame",
         {"o.png"},
         100},
        {"range up to the last int",
         with({"--output", path("o.%d.png"), "--frames", "2147483646-2147483647"}),
         nullptr,
         "rendered 2 frames",
         {"o.2147483646.png", "o.2147483647.png"},
         100},
        {"first frame an int holds",
         with({"--output", out, "--frames", "-2147483648"}),
         nullptr,
         "rendered 1 frame",
         {"o.png"},
         100},
        {"frame beyond an int", with({"--output", out, "--frames", "2147483648"}), nullptr,
         "must be an integer"},
        {"range ending beyond an int", with({"--output", path("o.%d.png"), "--frames", "1-99999999999"}),
         nullptr, "must be an integer"},
        {"range backwards", with({"--output", path("o.%d.png"), "--frames", "5-2"}), nullptr,
         "ends before it begins"},
        {"range without an end", with({"--output", path("o.%d.png"), "--frames", "5-"}), nullptr,
         "must be an integer"},
        {"value over the maximum",
         with({"--output", out, "--set", "gain=1e9"}),
         nullptr,
         "outside its range 0 to 10",
         {"o.png"},
         255},
        {"value under the minimum",
         with({"--output", out, "--set", "gain=-5"}),
         nullptr,
         "outside its range 0 to 10",
         {"o.png"},
         0},
        {"keyed value over the maximum",
         with({"--output", out, "--set", "gain@0=2147483647"}),
         nullptr,
         "10 is used",
         {"o.png"},
         255},
        {"value not a number", with({"--output", out, "--set", "gain=nan"}), nullptr, "is not a number"},
        {"value beyond a double", with({"--output", out, "--set", "gain=1e999"}), nullptr, "is not a number"},
        {"value empty", with({"--output", out, "--set", "gain="}), nullptr, "is not a number"},
        {"text for an image",
         {"--bundle", bundle, "--input", path("text.png"), "--output", out},
         nullptr,
         "cannot read image"},
        {"truncated image",
         {"--bundle", bundle, "--input", path("truncated.png"), "--output", out},
         nullptr,
         "cannot read image"},
        {"folder for an image",
         {"--bundle", bundle, "--input", dir_.string(), "--output", out},
         nullptr,
         "no image file"},
        {"output in a missing folder", with({"--output", path("missing/o.png")}), nullptr,
         "cannot write image"},
        {"output name held by a folder", with({"--output", path("taken.png")}), nullptr,
         "cannot write image"},
        {"broken image",
         {"--bundle", bundle, "--input", path("broken.png"), "--output", out},
         nullptr,
         "cannot read image"},
        {"header claiming more than the host holds",
         {"--bundle", bundle, "--input", path("huge.ppm"), "--output", out},
         nullptr,
         "20000 x 20000 pixels is more than the host holds"},
        {"pixels cut halfway",
         {"--bundle", bundle, "--input", path("cut.ppm"), "--output", out},
         nullptr,
         "cannot read image"},
        {"image wider than the device accepts",
         {"--bundle", TAMSOLEN_PLUGIN_BUNDLE, "--input", path("wide.png"), "--output", out},
         nullptr,
         "Image of 16385 x 2 texels is larger than the 16384 texels the device accepts"},
        {"image taller than the device accepts",
         {"--bundle", TAMSOLEN_PLUGIN_BUNDLE, "--input", path("tall.png"), "--output", out},
         nullptr,
         "Image of 2 x 16385 texels is larger than the 16384 texels the device accepts"},
        {"kernel library cut short",
         {"--bundle", damaged.string(), "--input", in, "--output", out},
         nullptr,
         "cannot be created"},
        {"breath period of a billion frames",
         {"--bundle", TAMSOLEN_PLUGIN_BUNDLE, "--input", in, "--output", out, "--set",
          "filmBreathPeriod=1e9"},
         nullptr,
         "outside its range 1 to 120",
         {"o.png"},
         100,
         -1,
         4},
        {"weave period of the largest int",
         {"--bundle", TAMSOLEN_PLUGIN_BUNDLE, "--input", in, "--output", out, "--set",
          "gateWeavePeriod=2147483647"},
         nullptr,
         "outside its range 1 to 120",
         {"o.png"},
         100,
         -1,
         4},
        {"full disk", with({"--output", out}), nullptr, "cannot write image", {}, 0, 0},
        // The first 512 bytes of the DPX file's 20 kB go in before the disk is full.
        {"disk full halfway through a file",
         with({"--output", path("o.dpx")}),
         nullptr,
         "cannot write image",
         {},
         0,
         1},
        {"full disk under an EXR",
         with({"--output", path("o.exr")}),
         nullptr,
         "cannot write image",
         {},
         0,
         0},
        // SGI files are written by their own writer, which does not notice the full disk.
        {"full disk under an SGI file",
         with({"--output", path("o.sgi")}),
         nullptr,
         "cannot write image",
         {},
         0,
         0},
    };
    // The plug-in keeps its preferences in a data folder of its own, outside the folder watched.
    const std::string data_home = dir_.string() + "-data";
    // Set before the loop, so every run below inherits it.
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    for (const Case& c : cases) {
        // Adds the case's name to each failure reported inside the loop; otherwise the output
        // wouldn't say which row failed.
        SCOPED_TRACE(c.name);
        if (c.fault) setenv("TAMSOLEN_TEST_GAIN_FAULT", c.fault, 1);
        // The timeout program is what gets started, with the limit, the command and then the
        // case's arguments. On a limited disk the shell starts timeout, and the file size limit
        // passes down to the command.
        std::vector<std::string> args = {kTimeLimit, TAMSOLEN_RENDER_COMMAND};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Zero is a real limit, so only a negative number selects the plain run.
        CommandResult r = c.disk_blocks < 0 ? run_with("timeout", args)
                                            : run_on_a_full_disk(c.disk_blocks, "timeout", args);
        // Cleared right after the run and before the checks, so that an assertion that ends the
        // test can't leave the fault set.
        unsetenv("TAMSOLEN_TEST_GAIN_FAULT");
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // Holds only the names that were not there before the runs. An input that the command
        // overwrites or changes does not appear here.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            if (!before.count(e.path().filename().string())) names.insert(e.path().filename().string());
        if (c.written.empty()) {
            EXPECT_NE(r.status, 0) << r.out;
            // A timeout is a non-zero status as well and would pass for a proper failure without
            // this line.
            EXPECT_NE(r.status, 124) << "ran out of time: " << r.out;
            EXPECT_NE(r.out.find("tamsolen-render: "), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.status, 0) << r.out;
        }
        // Nothing else is left behind: no partial file, no frame of a failed render.
        EXPECT_EQ(names, std::set<std::string>(c.written.begin(), c.written.end())) << r.out;
        for (const std::string& name : c.written) {
            cv::Mat image = cv::imread(path(name), cv::IMREAD_UNCHANGED);
            ASSERT_FALSE(image.empty()) << name;
            // OpenCV's order is row 10, column 20, and index 2 is red in blue, green, red, alpha.
            EXPECT_NEAR(image.at<cv::Vec4b>(10, 20)[2], c.red, c.tolerance) << name;
        }
        // Each case has to start from the same folder: many write o.png, and one left from an
        // earlier row would be counted against the next.
        for (const std::string& name : names) fs::remove(dir_ / name);
    }
    // This folder and the damaged bundle's lie outside dir_, so TearDown does not remove them.
    fs::remove_all(data_home);
    fs::remove_all(damaged.parent_path());
}

}  // namespace
}  // namespace tamsolen::host
