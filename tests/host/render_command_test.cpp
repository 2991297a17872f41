#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "host/image_io.h"
#include "tests/host/gain_fixture.h"

namespace tamsolen::host {
namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int status = -1;
    std::string out;  // stdout and stderr together
};

// Every argument is single-quoted for the shell; none of the tests' arguments holds a quote.
CommandResult run(const std::vector<std::string>& args) {
    std::string command = std::string("'") + TAMSOLEN_RENDER_COMMAND + "'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " 2>&1";
    CommandResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class RenderCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 1);
        dir_ = fs::temp_directory_path() / ("tamsolen-render-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A 64 x 48 fixture written through OpenCV: 3 channels, so the command must add the alpha.
    std::string write_fixture(const std::string& name, int type, double value) {
        cv::Mat image(48, 64, type, cv::Scalar(value * 0.5, value * 0.25, value));  // B, G, R
        EXPECT_TRUE(cv::imwrite(path(name), image));
        return path(name);
    }

    fs::path dir_;
};

TEST_F(RenderCommand, ListsThePlugins) {
    CommandResult r = run({"--bundle", testing::kGainBundle, "--list"});
    EXPECT_EQ(r.status, 0) << r.out;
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
    ASSERT_EQ(out.type(), CV_8UC4);
    cv::Vec4b p = out.at<cv::Vec4b>(10, 20);  // B, G, R, A
    EXPECT_NEAR(p[2], 100, 1);
    EXPECT_NEAR(p[1], 25, 1);
    EXPECT_NEAR(p[0], 50, 1);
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
    const std::pair<const char*, float> frames[] = {
        {"out.0000.exr", 1.0f}, {"out.0001.exr", 2.0f}, {"out.0002.exr", 3.0f}};
    for (const auto& [name, gain] : frames) {
        auto image = read_image(path(name));
        ASSERT_TRUE(image) << image.error();
        const float* p = image->pixel(5, 5);
        EXPECT_FLOAT_EQ(p[0], 2.0f * gain) << name;  // red, above 1: the floats survive
        EXPECT_FLOAT_EQ(p[3], 1.0f) << name;         // colour only: alpha untouched
    }
}

TEST_F(RenderCommand, FailuresExitWithAClearMessage) {
    std::string in = write_fixture("in.png", CV_8UC3, 100);
    std::string bundle = testing::kGainBundle;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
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
        EXPECT_NE(r.out.find("tamsolen-render: "), std::string::npos) << r.out;
    }
}

TEST_F(RenderCommand, APlugInFailureIsReported) {
    std::string in = write_fixture("in.png", CV_8UC3, 100);
    setenv("TAMSOLEN_TEST_GAIN_FAULT", "render", 1);
    CommandResult r = run({"--bundle", testing::kGainBundle, "--input", in, "--output", path("o.png")});
    unsetenv("TAMSOLEN_TEST_GAIN_FAULT");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("failed to render frame 0 (kOfxStatFailed)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tamsolen::host
