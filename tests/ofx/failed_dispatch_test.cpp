// A render whose compute function fails while it runs: the failure reaches the host as an error
// message that names the function and what it rejected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

class FailedDispatch : public DataHome {};

TEST_F(FailedDispatch, ReachesTheHostAsAnErrorMessage) {
    ::setenv("TAMSOLEN_RENDER_PROBE_DEVICES", "1", 1);
    host::Host host;
    host::Plugin* plugin = describe(host, failing_probe_bundle);
    ASSERT_NE(plugin, nullptr);
    auto instance = plugin->create_instance();
    ASSERT_TRUE(instance);
    host::Image source{OfxRectI{0, 0, 16, 8}};
    source.fill(0.25f, 0.5f, 0.75f, 1.0f);
    instance->set_clip_image("Source", &source);
    instance->set_text("precisionComputation", "normal");

    host.records().messages.clear();
    EXPECT_EQ(instance->render(0), kOfxStatFailed);
    std::vector<std::string> errors;
    for (const auto& r : host.records().messages)
        if (r.type == kOfxMessageError) errors.push_back(r.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(
        errors[0],
        "Tamsolen error: Kernel kernel_film_print_lut failed: kernel_film_print_lut: argument at index 2 "
        "holds 4 bytes, needs 16");
}

}  // namespace
}  // namespace tamsolen::ofx::testing
