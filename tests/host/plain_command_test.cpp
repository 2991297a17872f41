// tamsolen-render with the plain test plug-ins: choosing plug-ins and contexts, feeding clips by
// name, depths kept or chosen, outputs that follow the region of definition.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/image_io.h"
#include "tests/host/plain_fixture.h"

namespace tamsolen::host {
namespace {

namespace fs = std::filesystem;
using Rgba = std::array<float, 4>;
using testing::constant;
using testing::painted;
using testing::plain_bundle;
using testing::ramp;
using testing::same_picture;

// What run() brings back from one call of the command. The status stays -1 when the shell could
// not be started or the child did not exit normally, so such a run fails a check for 0 but passes
// one for "not 0". That is why the failure tests also look for a message in `err`.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class PlainCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tamsolen-plain-command-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Every argument single-quoted for the shell (none holds a quote); stdout and stderr apart.
    Outcome run(const std::vector<std::string>& args) const {
        std::string command = std::string("'") + TAMSOLEN_RENDER_COMMAND + "'";
        for (const auto& a : args) command += " '" + a + "'";
        // popen hands back one stream only, so stderr goes through a file. Each run truncates it,
        // and `err` therefore holds the messages of that run alone.
        command += " 2>'" + path("stderr.txt") + "'";
        Outcome r;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return r;
        char buffer[4096];
        // The pipe is drained to its end before pclose: a child with much to say would otherwise
        // block on a full pipe. fread does not end the buffer with a zero, hence the append by
        // length.
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
        // pclose waits for the child and gives a wait status, not the exit code itself: an exit
        // code of 3 has to be taken out with WEXITSTATUS.
        int status = pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Read only after pclose, when the child has ended and the file is complete.
        std::ifstream err(path("stderr.txt"));
        std::stringstream text;
        text << err.rdbuf();
        r.err = text.str();
        return r;
    }

    // Returns the full path, ready to be an argument of run(). The check is an EXPECT because
    // gtest's ASSERT macros return without a value and cannot stand in a function that has a
    // result.
    std::string write(const std::string& name, const Image& image, std::optional<Depth> depth = {}) const {
        EXPECT_TRUE(write_image(path(name), image, {depth, std::nullopt, std::nullopt}));
        return path(name);
    }

    // On a failed read the test is marked as failed, an empty Image comes back and `*stored` keeps
    // what it held. Callers therefore start `stored` at a depth other than the one they expect.
    Image read(const std::string& name, Depth* stored = nullptr) const {
        auto file = read_image_file(path(name));
        EXPECT_TRUE(file) << (file ? "" : file.error());
        if (!file) return Image();
        if (stored) *stored = file->depth;
        // The move is spelled out because a plain return of a member of a local object would copy
        // the pixels.
        return std::move(file->image);
    }

    fs::path dir_;
};

TEST_F(PlainCommand, ListGoesPastAPlugInThatFailsAndShowsTheContexts) {
    // The exit status is 0 although one plug-in fails, and stdout is compared whole: the failure
    // may show on stderr only, so that the list stays readable for scripts.
    Outcome r = run({"--bundle", plain_bundle("Twins"), "--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "org.tamsolen.test.twins.good\tPlain Copy\t1.0\tfilter\n");
    EXPECT_NE(r.err.find("org.tamsolen.test.twins.broken: the plug-in failed to load (kOfxStatFailed)"),
              std::string::npos)
        << r.err;

    r = run({"--bundle", plain_bundle("Depths"), "--list"});
    EXPECT_EQ(r.out,
              "org.tamsolen.test.bytes\tPlain Byte Invert\t1.0\tfilter\n"
              "org.tamsolen.test.shorts\tPlain Short Invert\t1.0\tfilter\n");
}

// The broken plug-in comes first in the bundle. Without --plugin the command stops at its failure
// instead of moving on to the good one; naming the good one gets past it.
TEST_F(PlainCommand, PluginChoosesWhichOneOfTheBundleRenders) {
    const Image source = ramp({0, 0, 8, 6});
    const std::string in = write("in.exr", source);
    Outcome r = run({"--bundle", plain_bundle("Twins"), "--input", in, "--output", path("first.exr")});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("failed to load (kOfxStatFailed)"), std::string::npos) << r.err;

    r = run({"--bundle", plain_bundle("Twins"), "--plugin", "org.tamsolen.test.twins.good", "--input", in,
             "--output", path("good.exr")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_picture(read("good.exr"), source, 0));

    // The message names the broken plug-in as well, since it lists what the bundle offers, not
    // what loads.
    r = run({"--bundle", plain_bundle("Twins"), "--plugin", "org.nobody", "--describe"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("offers no plug-in org.nobody (it offers org.tamsolen.test.twins.broken, "
                         "org.tamsolen.test.twins.good)"),
              std::string::npos)
        << r.err;
}

TEST_F(PlainCommand, ClipsAreFedByNameAndMandatoryOnesMustBe) {
    const Image a = constant({0, 0, 6, 4}, {0.5f, 0, 0, 0.5f});
    const Image b = constant({0, 0, 6, 4}, {0, 1, 0, 1});
    const std::string a_file = write("a.exr", a);
    const std::string b_file = write("b.exr", b);
    // A over B with premultiplied colour: green is 0 + 1 * (1 - 0.5) = 0.5, red stays 0.5 and
    // alpha is 0.5 + 1 * 0.5 = 1. These values are exact in binary, so the tolerance can be 0.
    Outcome r = run({"--bundle", plain_bundle("Merge"), "--input", "A=" + a_file, "--input", "B=" + b_file,
                     "--output", path("over.exr")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_picture(read("over.exr"), constant({0, 0, 6, 4}, {0.5f, 0.5f, 0, 1}), 0));

    // Three ways to feed the clips wrongly: a mandatory clip left out, a bare --input, which
    // stands for the clip "Source" that this plug-in lacks, and one clip given twice, which is
    // refused rather than settled by the last one.
    const std::pair<std::vector<std::string>, std::string> failures[] = {
        {{"--input", "A=" + a_file}, "the plug-in needs an image for its clip \"B\" (give --input B=FILE)"},
        {{"--input", a_file}, "the plug-in has no clip \"Source\" (its input clips: A, B"},
        {{"--input", "A=" + a_file, "--input", "A=" + b_file}, "two inputs for the clip \"A\""},
    };
    for (const auto& [args, message] : failures) {
        std::vector<std::string> all = {"--bundle", plain_bundle("Merge"), "--output", path("o.exr")};
        all.insert(all.end(), args.begin(), args.end());
        r = run(all);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

TEST_F(PlainCommand, AnOptionalMaskMayBeLeftOutOrGiven) {
    const Image source = constant({0, 0, 4, 2}, {0.8f, 0.4f, 0.2f, 1});
    const std::string in = write("in.exr", source);
    // The matte is white in columns 0 and 1 and black in 2 and 3, so one picture shows both the
    // full effect and none.
    const Image matte = painted({0, 0, 4, 2}, {Depth::Byte, Components::Alpha}, [](int x, int) {
        return Rgba{0, 0, 0, x < 2 ? 1.0f : 0.0f};
    });
    const std::string mask = write("mask.png", matte);
    Outcome r = run({"--bundle", plain_bundle("Masked"), "--input", in, "--output", path("all.exr")});
    ASSERT_EQ(r.status, 0) << r.err;
    // With no mask the effect covers every pixel: 0.8 becomes 0.4, 0.4 becomes 0.2, 0.2 becomes
    // 0.1, and alpha stays 1.
    EXPECT_TRUE(same_picture(read("all.exr"), constant({0, 0, 4, 2}, {0.4f, 0.2f, 0.1f, 1}), 1e-6f));
    r = run({"--bundle", plain_bundle("Masked"), "--input", in, "--input", "Mask=" + mask, "--output",
             path("left.exr")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(same_picture(read("left.exr"),
                             painted({0, 0, 4, 2}, {},
                                     [](int x, int) {
                                         return x < 2 ? Rgba{0.4f, 0.2f, 0.1f, 1} : Rgba{0.8f, 0.4f, 0.2f, 1};
                                     }),
                             1e-6f));
}

TEST_F(PlainCommand, TheInputDepthIsKeptUnlessDepthSaysOtherwise) {
    // A 16-bit PNG through the byte-only plug-in: bytes inside, 16 bits out.
    const Image source = ramp({0, 0, 10, 4}, {Depth::Short, Components::RGBA});
    const std::string in = write("in16.png", source);
    Outcome r = run({"--bundle", plain_bundle("Depths"), "--plugin", "org.tamsolen.test.bytes", "--input", in,
                     "--output", path("out16.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Starts at a depth the file must not have, so a read that fails cannot pass for Short.
    Depth stored = Depth::Float;
    const Image out = read("out16.png", &stored);
    EXPECT_EQ(stored, Depth::Short);
    // The expected picture takes the same way through bytes. Red at x = 0 is 0.05, which lies at
    // 12.75 of 255, between two bytes; inverting the 16-bit source directly would miss that
    // rounding and fail at tolerance 0.
    const Image bytes = source.converted({Depth::Byte, Components::RGBA});
    const Image inverted = painted(bytes.bounds(), {Depth::Byte, Components::RGBA}, [&](int x, int y) {
        const Rgba v = bytes.rgba(x, y);
        return Rgba{1 - v[0], 1 - v[1], 1 - v[2], v[3]};
    });
    EXPECT_TRUE(same_picture(out, inverted.converted({Depth::Short, Components::RGBA}), 0));

    const std::pair<std::string, Depth> asked[] = {
        {"8", Depth::Byte}, {"float", Depth::Float}, {"half", Depth::Half}};
    for (const auto& [depth, expected] : asked) {
        // The extension follows the depth because PNG stores integers only; half and float need
        // EXR.
        const std::string name = "out_" + depth + (expected == Depth::Byte ? ".png" : ".exr");
        r = run({"--bundle", plain_bundle("Depths"), "--plugin", "org.tamsolen.test.bytes", "--input", in,
                 "--output", path(name), "--depth", depth});
        ASSERT_EQ(r.status, 0) << r.err;
        // Only the stored depth matters here, so the picture itself is dropped.
        read(name, &stored);
        EXPECT_EQ(stored, expected) << depth;
    }
    r = run({"--bundle", plain_bundle("Depths"), "--input", in, "--output", path("x.png"), "--depth", "12"});
    EXPECT_NE(r.err.find("--depth takes 8, 16, half or float"), std::string::npos) << r.err;
}

TEST_F(PlainCommand, AGeneratorNeedsNoInputAndATransitionRunsOverTheFrames) {
    // Neither an input nor a size is given, so the 1920 by 1080 checked below is the project size
    // the command falls back on.
    Outcome r = run({"--bundle", plain_bundle("Generator"), "--output", path("ramp.exr")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Image ramp_out = read("ramp.exr");
    EXPECT_EQ(ramp_out.width(), 1920);
    EXPECT_EQ(ramp_out.height(), 1080);
    // Values are taken at pixel centres: column 959 is at 959.5 / 1920, just under one half.
    EXPECT_FLOAT_EQ(ramp_out.rgba(959, 0)[0], float(959.5 / 1920));

    const std::string from = write("from.exr", constant({0, 0, 4, 4}, {1, 0, 0, 1}));
    const std::string to = write("to.exr", constant({0, 0, 4, 4}, {0, 0, 1, 1}));
    // No --set is given for the transition, so the command itself must drive it across the frame
    // range. Each input is a single still that serves all the frames, and %d becomes the frame
    // number without padding.
    r = run({"--bundle", plain_bundle("Transition"), "--input", "SourceFrom=" + from, "--input",
             "SourceTo=" + to, "--output", path("mix.%d.exr"), "--frames", "0-2"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int f = 0; f <= 2; ++f) {
        // Frames 0, 1 and 2 give 0, 0.5 and 1, so the first frame is all "from" and the last all
        // "to". Dividing by the three frames instead of the two steps would never reach 1.
        const float t = float(f) / 2;
        EXPECT_TRUE(same_picture(read("mix." + std::to_string(f) + ".exr"),
                                 constant({0, 0, 4, 4}, {1 - t, 0, t, 1}), 1e-6f))
            << "frame " << f;
    }
}

TEST_F(PlainCommand, ContextChoosesAmongThoseThePlugInLists) {
    const std::string in = write("in.exr", constant({0, 0, 4, 4}, {0.5f, 0.5f, 0.5f, 1}));
    Outcome r = run({"--bundle", plain_bundle("Masked"), "--context", "general", "--describe"});
    ASSERT_EQ(r.status, 0) << r.err;
    // parse throws on anything that is not JSON, so with --describe stdout must hold the
    // description and nothing else.
    auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["contexts"], nlohmann::json::parse(R"(["filter", "general"])"));
    EXPECT_EQ(json["context"], "general");
    EXPECT_EQ(json["clips"][1]["name"], "Mask");
    EXPECT_EQ(json["clips"][1]["optional"], true);

    // A real context that this plug-in does not list and a word that is no context at all get
    // different messages.
    const std::pair<std::string, std::string> failures[] = {
        {"generator", "the plug-in does not work in the generator context (it lists filter,general)"},
        {"sideways", "\"sideways\" is not a context"},
    };
    for (const auto& [context, message] : failures) {
        r = run({"--bundle", plain_bundle("Masked"), "--context", context, "--input", in, "--output",
                 path("o.exr")});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
}

TEST_F(PlainCommand, AnOutputBeyondTheSourceKeepsItsSizeAndPlace) {
    const Image source = ramp({0, 0, 20, 10});
    const std::string in = write("in.exr", source);
    Outcome r = run({"--bundle", plain_bundle("Grow"), "--input", in, "--output", path("grown.exr"), "--set",
                     "border=3"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Read directly rather than through read(), which drops the display size. The display window
    // stays at the source's 20 by 10 while the pixels reach from -3,-3 to 23,13.
    auto file = read_image_file(path("grown.exr"));
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->display_width, 20);
    EXPECT_EQ(file->display_height, 10);
    // address() is null outside the source, which is where the border colour is expected.
    const Image expected = painted({-3, -3, 23, 13}, {}, [&](int x, int y) {
        return source.address(x, y) ? source.rgba(x, y) : Rgba{0.25f, 0.5f, 0.75f, 1.0f};
    });
    EXPECT_TRUE(same_picture(file->image, expected, 0));

    // A PNG has no place for an offset: it holds the whole output.
    r = run({"--bundle", plain_bundle("Grow"), "--input", in, "--output", path("grown.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without --set the plug-in's own border of 8 applies: 20 + 2 * 8 = 36 and 10 + 2 * 8 = 26.
    const Image png = read("grown.png");
    EXPECT_EQ(png.width(), 36);
    EXPECT_EQ(png.height(), 26);
}

TEST_F(PlainCommand, ThePlugInsOwnDefaultsRenderWithoutAnyAction) {
    const Image source = ramp({0, 0, 6, 3}, {Depth::Byte, Components::RGB});
    const std::string in = write("in.png", source);
    Outcome r = run({"--bundle", plain_bundle("ReplyDefault"), "--input", in, "--output", path("out.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    Depth stored = Depth::Float;
    const Image out = read("out.png", &stored);
    EXPECT_EQ(stored, Depth::Byte);
    // The source has no alpha, but the output is RGBA and opaque: the byte depth is kept while the
    // components change.
    const Image expected = painted({0, 0, 6, 3}, {Depth::Byte, Components::RGBA}, [&](int x, int y) {
        const Rgba v = source.rgba(x, y);
        return Rgba{1 - v[0], 1 - v[1], 1 - v[2], 1};
    });
    EXPECT_TRUE(same_picture(out, expected, 0));
}

TEST_F(PlainCommand, AFrameHoldReadsTheSequenceAtTheFrameItAsksFor) {
    for (int f = 0; f <= 4; ++f)
        write("seq." + std::to_string(f) + ".exr", constant({0, 0, 3, 3}, {f / 10.0f, 0, 0, 1}));
    // Frame 1 lies outside the rendered range 3-4, so the command has to read the sequence at the
    // time the plug-in asks for. Both outputs must show its red of 0.1, not 0.3 or 0.4.
    Outcome r = run({"--bundle", plain_bundle("FrameHold"), "--input", path("seq.%d.exr"), "--output",
                     path("held.%d.exr"), "--frames", "3-4", "--set", "frame=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int f = 3; f <= 4; ++f)
        EXPECT_TRUE(same_picture(read("held." + std::to_string(f) + ".exr"),
                                 constant({0, 0, 3, 3}, {0.1f, 0, 0, 1}), 0));
}

TEST_F(PlainCommand, CurvesAreSetAsPositionValuePairs) {
    const std::string in = write("in.exr", painted({0, 0, 3, 1}, {}, [](int x, int) {
                                     const float v = float(x) / 2;
                                     return Rgba{v, v, v, 1};
                                 }));
    // Position 0 has value 1 and position 1 has value 0, so the greys 0, 0.5 and 1 come out as 1,
    // 0.5 and 0.
    Outcome r = run({"--bundle", plain_bundle("Curve"), "--input", in, "--output", path("out.exr"), "--set",
                     "lookup=0:1,1:0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Image out = read("out.exr");
    EXPECT_FLOAT_EQ(out.rgba(0, 0)[0], 1.0f);
    EXPECT_FLOAT_EQ(out.rgba(1, 0)[0], 0.5f);
    EXPECT_FLOAT_EQ(out.rgba(2, 0)[0], 0.0f);
    // The first pair is valid, but "half" has no colon: one bad pair makes the whole value
    // refused.
    r = run({"--bundle", plain_bundle("Curve"), "--input", in, "--output", path("o.exr"), "--set",
             "lookup=0:1,half"});
    EXPECT_NE(r.err.find("is not a curve for \"lookup\""), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tamsolen::host
