// Render failures on a configured software GPU: texture memory that runs out at upload and during
// processing, queues borrowed from two devices in rotation, and a device whose queues are all lent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

using host::Host;
using host::Image;

constexpr int kWidth = 64, kHeight = 32;
constexpr long long kFrameBytes = kWidth * kHeight * 16;

struct Messages {
    size_t warnings = 0, errors = 0;
};

class RenderFailures : public DataHome {
  protected:
    // Configures the probe's GPU, then loads it and makes an instance rendering at full precision.
    void start(int devices, long long budget, int lent) {
        ::setenv("TAMSOLEN_RENDER_PROBE_DEVICES", std::to_string(devices).c_str(), 1);
        ::setenv("TAMSOLEN_RENDER_PROBE_BUDGET", std::to_string(budget).c_str(), 1);
        ::setenv("TAMSOLEN_RENDER_PROBE_LENT", std::to_string(lent).c_str(), 1);
        set_clock(1000);
        host::Plugin* plugin = describe(host_, render_probe_bundle);
        ASSERT_NE(plugin, nullptr);
        instance_ = plugin->create_instance();
        ASSERT_TRUE(instance_);
        source_.fill(0.25f, 0.5f, 0.75f, 1.0f);
        instance_->set_clip_image("Source", &source_);
        instance_->set_text("precisionComputation", "normal");
        // Film breath and gate weave start on in the shipped plug-in; a written frame here is the
        // source as it passes through.
        instance_->set_value("filmBreathEnabled", {0});
        instance_->set_value("gateWeaveEnabled", {0});
    }
    void TearDown() override {
        instance_.reset();
        DataHome::TearDown();
    }
    static void set_clock(long long seconds) {
        ::setenv("TAMSOLEN_RENDER_PROBE_TIME", std::to_string(seconds).c_str(), 1);
    }

    // Renders once and counts what the host was told during that render.
    Messages render() {
        host_.records().messages.clear();
        EXPECT_EQ(instance_->render(0), kOfxStatOK);
        Messages m;
        for (const auto& r : host_.records().messages) {
            m.warnings += r.type == kOfxMessageWarning;
            m.errors += r.type == kOfxMessageError;
            if (r.type == kOfxMessageWarning || r.type == kOfxMessageError) {
                EXPECT_EQ(r.id, r.text);
            }
        }
        return m;
    }
    bool written() const {
        const Image& out = instance_->output();
        return std::memcmp(out.data(), source_.data(), source_.byte_size()) == 0;
    }
    bool untouched() const {
        const Image& out = instance_->output();
        const float* p = out.data();
        for (size_t i = 0; i < out.byte_size() / sizeof(float); ++i)
            if (p[i] != 0.0f) return false;
        return true;
    }

    Host host_;
    std::unique_ptr<host::Instance> instance_;
    Image source_{OfxRectI{0, 0, kWidth, kHeight}};
};

TEST_F(RenderFailures, MemoryRunningOutAtUploadWarnsAtMostEverySixSeconds) {
    start(1, kFrameBytes / 2, 0);  // not even the source texture fits
    Messages m = render();
    EXPECT_EQ(m.warnings, 1u);
    EXPECT_EQ(m.errors, 1u);  // the out-of-memory error that follows the warning
    EXPECT_TRUE(untouched());

    set_clock(1005);  // within six seconds the failure is dropped without a word
    m = render();
    EXPECT_EQ(m.warnings + m.errors, 0u);
    EXPECT_TRUE(untouched());

    set_clock(1006);
    m = render();
    EXPECT_EQ(m.warnings, 1u);
    EXPECT_EQ(m.errors, 1u);
}

TEST_F(RenderFailures, MemoryRunningOutDuringProcessingAlwaysGivesTheError) {
    start(1, kFrameBytes * 5 / 2, 0);  // source and destination fit, the chain's intermediate does not
    Messages m = render();
    EXPECT_EQ(m.warnings, 1u);
    EXPECT_EQ(m.errors, 1u);
    EXPECT_TRUE(untouched());

    set_clock(1002);
    m = render();
    EXPECT_EQ(m.warnings, 0u);
    EXPECT_EQ(m.errors, 1u);
    EXPECT_TRUE(untouched());
}

TEST_F(RenderFailures, RendersBorrowQueuesOfTwoDevicesInTurnAndReturnEveryOne) {
    start(2, -1, 0);
    // More renders than the two devices have queues: each render gives its queue back.
    for (int i = 0; i < 40; ++i) {
        const Messages m = render();
        ASSERT_EQ(m.errors + m.warnings, 0u) << "render " << i;
        ASSERT_TRUE(written()) << "render " << i;
    }
}

TEST_F(RenderFailures, ADeviceWithEveryQueueLentRendersNothingAndTheNextDeviceDoes) {
    start(2, -1, 16);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool first_device = i % 2 == 0;
        const Messages m = render();
        EXPECT_EQ(m.errors, first_device ? 1u : 0u);
        EXPECT_EQ(m.warnings, 0u);
        if (first_device) {
            EXPECT_TRUE(untouched());
        } else {
            EXPECT_TRUE(written());
        }
    }
}

}  // namespace
}  // namespace tamsolen::ofx::testing
