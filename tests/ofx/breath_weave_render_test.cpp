// Film breath and gate weave through the host: a still picture rendered frame after frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

using host::Host;
using host::Image;

constexpr int kFrames = 24;

class BreathWeaveRender : public DataHome {
  protected:
    void SetUp() override {
        DataHome::SetUp();
        plugin_ = describe(host_, plugin_bundle);
        ASSERT_NE(plugin_, nullptr);
        instance_ = plugin_->create_instance();
        ASSERT_TRUE(instance_);
        instance_->set_text("precisionComputation", "normal");
    }
    void TearDown() override {
        instance_.reset();
        DataHome::TearDown();
    }

    void switches(bool breath, bool weave) {
        instance_->set_value("filmBreathEnabled", {breath ? 1.0 : 0.0});
        instance_->set_value("gateWeaveEnabled", {weave ? 1.0 : 0.0});
    }

    // Frames 0 to 23 of the still picture `source`.
    std::vector<std::vector<float>> render_frames(const Image& source) {
        instance_->set_clip_image("Source", &source);
        std::vector<std::vector<float>> frames;
        for (int t = 0; t < kFrames; ++t) {
            EXPECT_EQ(instance_->render(t), kOfxStatOK);
            const Image& out = instance_->output();
            const float* data = static_cast<const float*>(out.data());
            frames.emplace_back(data, data + out.byte_size() / sizeof(float));
        }
        EXPECT_TRUE(host_.records().messages.empty());
        return frames;
    }

    Host host_;
    host::Plugin* plugin_ = nullptr;
    std::unique_ptr<host::Instance> instance_;
};

// A soft picture with every channel in the middle of its range.
Image still(int width, int height) {
    Image image({0, 0, width, height});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = image.pixel(x, y);
            p[0] = 0.2f + 0.5f * float(x) / float(width);
            p[1] = 0.6f - 0.3f * float(y) / float(height);
            p[2] = 0.4f;
            p[3] = 1.0f;
        }
    return image;
}

std::vector<float> pixels_of(const Image& image) {
    const float* data = static_cast<const float*>(image.data());
    return {data, data + image.byte_size() / sizeof(float)};
}

TEST_F(BreathWeaveRender, FilmBreathMakesEveryFrameOfAStillPictureDifferent) {
    switches(true, false);
    const Image source = still(48, 32);
    const auto frames = render_frames(source);
    const auto original = pixels_of(source);
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_NE(frames[i], original) << "frame " << i;
        for (int j = 0; j < i; ++j) EXPECT_NE(frames[i], frames[j]) << "frames " << j << " and " << i;
    }
}

TEST_F(BreathWeaveRender, WithBothOffEveryFrameIsTheSource) {
    switches(false, false);
    const Image source = still(48, 32);
    const auto original = pixels_of(source);
    for (const auto& frame : render_frames(source)) EXPECT_EQ(frame, original);
}

// A thin cross through the centre of the frame.
Image cross(int width, int height) {
    Image image({0, 0, width, height});
    std::memset(image.data(), 0, image.byte_size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool on = x == width / 2 - 1 || x == width / 2 || y == height / 2 - 1 || y == height / 2;
            float* p = image.pixel(x, y);
            p[0] = p[1] = p[2] = on ? 1.0f : 0.0f;
            p[3] = 1.0f;
        }
    return image;
}

// Where the cross's two lines lie: the brightness-weighted column of the vertical line over the rows
// away from the horizontal one, and the row of the horizontal line over the columns away from the
// vertical one. Rows and columns lie symmetrically about the centre, so the small turn cancels.
struct Centre {
    double x = 0, y = 0;
};
Centre centre_of(const std::vector<float>& frame, int width, int height) {
    const int margin = 12;
    double sum = 0, weight = 0;
    for (int y = 0; y < height; ++y) {
        if (std::abs(y - height / 2) < margin) continue;
        for (int x = 0; x < width; ++x) {
            const double v = frame[(size_t(y) * width + x) * 4];
            sum += v * (x + 0.5);
            weight += v;
        }
    }
    Centre c;
    c.x = sum / weight;
    sum = weight = 0;
    for (int x = 0; x < width; ++x) {
        if (std::abs(x - width / 2) < margin) continue;
        for (int y = 0; y < height; ++y) {
            const double v = frame[(size_t(y) * width + x) * 4];
            sum += v * (y + 0.5);
            weight += v;
        }
    }
    c.y = sum / weight;
    return c;
}

// At full amounts a translation reaches 0.0025 of the frame's size: 1.6 and 0.9 texels here.
TEST_F(BreathWeaveRender, GateWeaveMovesTheCentreByAtMostItsAmplitude) {
    switches(false, true);
    instance_->set_value("gateWeaveOffset_x", {100});
    instance_->set_value("gateWeaveOffset_y", {100});
    const int width = 640, height = 360;
    const double reach_x = 0.0025 * width, reach_y = 0.0025 * height;
    double largest_x = 0, largest_y = 0;
    for (const auto& frame : render_frames(cross(width, height))) {
        const Centre c = centre_of(frame, width, height);
        const double dx = std::abs(c.x - width / 2.0), dy = std::abs(c.y - height / 2.0);
        EXPECT_LE(dx, reach_x + 0.02);
        EXPECT_LE(dy, reach_y + 0.02);
        largest_x = std::max(largest_x, dx);
        largest_y = std::max(largest_y, dy);
    }
    // It does move: the keys are drawn across the whole amplitude.
    EXPECT_GT(largest_x, 0.1 * reach_x);
    EXPECT_GT(largest_y, 0.1 * reach_y);
}

// Periods far past the sliders' range, as a host that does not clamp sends them: the animation takes
// them within its limits, so the curves neither ask for gigabytes of keys nor stand still.
TEST_F(BreathWeaveRender, PeriodsPastTheirRangeAnimateWithinTheLimits) {
    switches(true, true);
    instance_->set_value("filmBreathPeriod", {2147483647});
    instance_->set_value("gateWeavePeriod", {2147483647});
    const Image source = still(48, 32);
    const auto frames = render_frames(source);
    EXPECT_NE(frames.back(), frames.front());
    EXPECT_NE(frames.back(), pixels_of(source));
}

}  // namespace
}  // namespace tamsolen::ofx::testing
