// Render failures on a configured software GPU: texture memory that runs out at upload and during
// processing, queues borrowed from two devices in rotation, and a device whose queues are all lent;
// the table of failing renders, each of which tells the host by its status and its message; and a
// bundle whose kernel library is damaged or missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "fixtures/kernel_library_files.h"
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
    void start(int devices, long long budget, int lent, const char* bundle = render_probe_bundle) {
        ::setenv("TAMSOLEN_RENDER_PROBE_DEVICES", std::to_string(devices).c_str(), 1);
        ::setenv("TAMSOLEN_RENDER_PROBE_BUDGET", std::to_string(budget).c_str(), 1);
        ::setenv("TAMSOLEN_RENDER_PROBE_LENT", std::to_string(lent).c_str(), 1);
        set_clock(1000);
        host::Plugin* plugin = describe(host_, bundle);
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

    // Renders once, expecting the status, and counts what the host was told during that render.
    Messages render(OfxStatus expected = kOfxStatOK, std::optional<OfxRectI> window = {}) {
        host_.records().messages.clear();
        last_error_.clear();
        // Each render into a fresh, zeroed output image (the host would reuse the last one), so
        // that a frame left unwritten shows.
        Image discarded;
        instance_->swap_output(discarded);
        EXPECT_EQ(host::status_name(instance_->render(0, window)), host::status_name(expected));
        Messages m;
        for (const auto& r : host_.records().messages) {
            m.warnings += r.type == kOfxMessageWarning;
            m.errors += r.type == kOfxMessageError;
            if (r.type == kOfxMessageError) last_error_ = r.text;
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
    std::string last_error_;  // the text of the last render's last error message
    std::unique_ptr<host::Instance> instance_;
    Image source_{OfxRectI{0, 0, kWidth, kHeight}};
};

TEST_F(RenderFailures, MemoryRunningOutAtUploadWarnsAtMostEverySixSeconds) {
    start(1, kFrameBytes / 2, 0);  // not even the source texture fits
    Messages m = render(kOfxStatErrMemory);
    EXPECT_EQ(m.warnings, 1u);
    EXPECT_EQ(m.errors, 1u);  // the out-of-memory error that follows the warning
    EXPECT_TRUE(untouched());

    set_clock(1005);  // within six seconds the host hears no message, only the status
    m = render(kOfxStatErrMemory);
    EXPECT_EQ(m.warnings + m.errors, 0u);
    EXPECT_TRUE(untouched());

    set_clock(1006);
    m = render(kOfxStatErrMemory);
    EXPECT_EQ(m.warnings, 1u);
    EXPECT_EQ(m.errors, 1u);
}

TEST_F(RenderFailures, MemoryRunningOutDuringProcessingAlwaysGivesTheError) {
    start(1, kFrameBytes * 5 / 2, 0);  // the source fits, what the chain needs beyond it does not
    Messages m = render(kOfxStatErrMemory);
    EXPECT_EQ(m.warnings, 1u);
    EXPECT_EQ(m.errors, 1u);
    EXPECT_TRUE(untouched());

    set_clock(1002);
    m = render(kOfxStatErrMemory);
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
        const Messages m = render(first_device ? kOfxStatFailed : kOfxStatOK);
        EXPECT_EQ(m.errors, first_device ? 1u : 0u);
        EXPECT_EQ(m.warnings, 0u);
        if (first_device) {
            EXPECT_TRUE(untouched());
        } else {
            EXPECT_TRUE(written());
        }
    }
}

// Every failing render: the host gets the failure's status after its message (a memory failure
// keeps kOfxStatErrMemory), and the output is either not written or holds only the unprocessed
// source. The print is a stop up, so that a good frame is neither.
enum class Setup { none, no_source, byte_output, every_queue_lent, skipped_window, larger_than_the_device };
enum class Output { good, untouched, source };

struct FailureCase {
    const char* name;
    const char* bundle;
    long long budget;  // of the device, -1 for none
    Setup setup;
    OfxStatus status;
    size_t warnings, errors;
    Output output;
    const char* message = nullptr;  // the error's exact text, when the case names it
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class FailingRender : public RenderFailures, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingRender, ReturnsItsStatusAfterItsMessageAndWritesNoGoodFrame) {
    const FailureCase& c = GetParam();
    start(1, c.budget, c.setup == Setup::every_queue_lent ? 16 : 0, c.bundle);
    instance_->set_value("printCorrectionExposure", {1});
    if (c.setup == Setup::no_source) instance_->set_clip_image("Source", nullptr);
    // One texel wider than the device's 2D textures.
    Image wide{OfxRectI{0, 0, 16385, 2}};
    if (c.setup == Setup::larger_than_the_device) {
        wide.fill(0.25f, 0.5f, 0.75f, 1.0f);
        instance_->set_clip_image("Source", &wide);
    }
    if (c.setup == Setup::byte_output)
        instance_->set_clip_format("Output", kOfxBitDepthByte, kOfxImageComponentRGBA);
    const std::optional<OfxRectI> window =
        c.setup == Setup::skipped_window ? std::optional<OfxRectI>(OfxRectI{0, 0, 200, 180}) : std::nullopt;

    const Messages m = render(c.status, window);
    EXPECT_EQ(m.warnings, c.warnings);
    EXPECT_EQ(m.errors, c.errors);
    if (c.message) {
        EXPECT_EQ(last_error_, c.message);
    }
    switch (c.output) {
        case Output::good:
            EXPECT_FALSE(untouched());
            EXPECT_FALSE(written());
            // 0.25, a stop of light up under the 2.2 encoding
            EXPECT_NEAR(instance_->output().pixel(3, 2)[0], 0.25f * std::exp2(1.0f / 2.2f), 0.005f);
            break;
        case Output::untouched:
            EXPECT_TRUE(untouched());
            break;
        case Output::source:
            EXPECT_TRUE(written());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailingRender,
    ::testing::Values(
        FailureCase{"AGoodFrame", render_probe_bundle, -1, Setup::none, kOfxStatOK, 0, 0, Output::good},
        FailureCase{"ASkippedInterfaceWindow", render_probe_bundle, -1, Setup::skipped_window, kOfxStatOK, 0,
                    0, Output::untouched},
        FailureCase{"AFailedDispatch", failing_probe_bundle, -1, Setup::none, kOfxStatFailed, 0, 1,
                    Output::source},
        // The print has run in the uploaded frame by then: the output still gets the source as it came.
        FailureCase{
            "ADispatchFailingAfterThePrint", late_failing_probe_bundle, -1, Setup::none, kOfxStatFailed, 0, 1,
            Output::source,
            "Tamsolen error: Kernel kernel_film_saturation failed: kernel_film_saturation: argument at "
            "index 2 holds 4 bytes, needs 16"},
        FailureCase{"NoSourceImage", render_probe_bundle, -1, Setup::no_source, kOfxStatFailed, 0, 1,
                    Output::untouched},
        FailureCase{"AnUnsupportedClipFormat", render_probe_bundle, -1, Setup::byte_output, kOfxStatFailed, 0,
                    1, Output::untouched},
        // Refused by name before anything is allocated for it: no shortage of memory.
        FailureCase{
            "AnImageLargerThanTheDevice", render_probe_bundle, -1, Setup::larger_than_the_device,
            kOfxStatFailed, 0, 1, Output::untouched,
            "Tamsolen error: Image of 16385 x 2 texels is larger than the 16384 texels the device accepts"},
        FailureCase{"NoCommandQueue", render_probe_bundle, -1, Setup::every_queue_lent, kOfxStatFailed, 0, 1,
                    Output::untouched},
        FailureCase{"MemoryRunningOutAtUpload", render_probe_bundle, kFrameBytes / 2, Setup::none,
                    kOfxStatErrMemory, 1, 1, Output::untouched},
        FailureCase{"MemoryRunningOutDuringProcessing", render_probe_bundle, kFrameBytes * 5 / 2, Setup::none,
                    kOfxStatErrMemory, 1, 1, Output::untouched}),
    [](const auto& info) { return std::string(info.param.name); });

// The probe's bundle copied with its kernel library damaged: the upload of the host's frame already
// needs a compute function, so the render fails there and writes nothing. The host hears why, at
// every render, by its message and the failed status, and the process lives on.
class DamagedKernelLibrary : public RenderFailures,
                             public ::testing::WithParamInterface<fixtures::DamagedLibrary> {
  protected:
    void TearDown() override {
        RenderFailures::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("tamsolen-damaged-" + std::to_string(::getpid()));
    // A bundle's binary carries the bundle's name.
    std::filesystem::path bundle_ = folder_ / std::filesystem::path(render_probe_bundle).filename();
};

TEST_P(DamagedKernelLibrary, TheRenderSaysWhyAndTheHostLivesOn) {
    std::filesystem::create_directories(folder_);
    std::filesystem::copy(render_probe_bundle, bundle_, std::filesystem::copy_options::recursive);
    const std::string library = (bundle_ / "Contents/Resources/default.metallib").string();
    fixtures::write_damaged_library(library, library, GetParam().damage, NO_TABLE_KERNEL_LIBRARY);

    ASSERT_NO_FATAL_FAILURE(start(1, -1, 0, bundle_.c_str()));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Messages m = render(kOfxStatFailed);
        EXPECT_EQ(m.errors, 1u);
        EXPECT_EQ(m.warnings, 0u);
        EXPECT_NE(last_error_.find("cannot be created"), std::string::npos) << last_error_;
        EXPECT_NE(last_error_.find(GetParam().reason), std::string::npos) << last_error_;
        EXPECT_TRUE(untouched());
    }
}

INSTANTIATE_TEST_SUITE_P(RenderFailures, DamagedKernelLibrary,
                         ::testing::ValuesIn(fixtures::damaged_libraries()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamsolen::ofx::testing
