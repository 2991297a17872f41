// The test bundle with every page: its registration, its masks from the environment, and a page
// bit that adds nothing until its page is built.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ofx/plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

using FullBundle = DataHome;

TEST_F(FullBundle, RegistersTheShippedFactoryUnderItsOwnIdentifierAndLabel) {
    host::Host host;
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->identifier(), full_id);
    EXPECT_EQ(plugin->version_major(), 6u);
    EXPECT_EQ(plugin->version_minor(), 2u);
    EXPECT_EQ(plugin->descriptor().get_string(kOfxPropLabel), "Tamsolen Full 6.2.0");
    EXPECT_EQ(plugin->descriptor().get_string(kOfxPropVersionLabel), full_id);
    EXPECT_TRUE(host.records().messages.empty());
}

TEST_F(FullBundle, ItsMasksShowEveryBuiltPageWithTheSwitchesOff) {
    host::Host host;
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    struct Expect {
        const char* name;
        const char* property;
        int value;
    };
    // The print correction, colour head and print profile bits are in the first mask; the second
    // mask turns no switch on.
    const Expect rows[] = {
        {"printCorrectionGroup", kOfxParamPropSecret, 0}, {"colorHeadGroup", kOfxParamPropSecret, 0},
        {"printProfileList", kOfxParamPropSecret, 0},     {"colorHeadEnabled", kOfxParamPropDefault, 0},
        {"filmBreathEnabled", kOfxParamPropDefault, 0},   {"gateWeaveEnabled", kOfxParamPropDefault, 0},
    };
    for (const Expect& row : rows) {
        const host::PropertySet* p = find_param(*plugin, row.name);
        ASSERT_NE(p, nullptr) << row.name;
        EXPECT_EQ(p->get_int(row.property), row.value) << row.name;
    }
}

TEST_F(FullBundle, TheEnvironmentsMasksReplaceBoth) {
    use_full_masks(0xC000, 0xC0A0);
    host::Host full_host;
    host::Plugin* full = describe(full_host, full_bundle);
    ASSERT_NE(full, nullptr);
    host::Host shipped_host;
    host::Plugin* shipped = describe(shipped_host, plugin_bundle);
    ASSERT_NE(shipped, nullptr);
    // With the shipped masks the parameters are the shipped plug-in's, defaults and all.
    EXPECT_EQ(described(*full), described(*shipped));
}

class FullBundleBadMask : public DataHome, public ::testing::WithParamInterface<const char*> {};

TEST_P(FullBundleBadMask, LeavesTheBundleWithoutAPlugin) {
    ::setenv(full_group_variable, GetParam(), 1);
    host::Host host;
    ASSERT_TRUE(host.open_bundle(full_bundle).has_value());
    EXPECT_EQ(host.plugin_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Masks, FullBundleBadMask, ::testing::Values("C00G", "", "0x", "123456789", "-1"));

// A picture through the full bundle and through the shipped one, film breath and gate weave off and
// the print a stop brighter, so that levels above 1 show whatever would clip them: the bits of pages
// that are not built yet change nothing.
TEST_F(FullBundle, BitsOfPagesNotBuiltChangeNothingInThePicture) {
    host::Image source({0, 0, 29, 17});
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 29; ++x) {
            float* p = source.pixel(x, y);
            p[0] = 0.05f + 0.031f * float(x);
            p[1] = 0.9f - 0.043f * float(y);
            p[2] = x % 3 == 0 ? -0.25f : 4.0f * float(y) / 16.0f;
            p[3] = 1.0f;
        }
    std::vector<std::vector<float>> outputs;
    for (const char* bundle : {full_bundle, plugin_bundle}) {
        SCOPED_TRACE(bundle);
        host::Host host;
        host::Plugin* plugin = describe(host, bundle);
        ASSERT_NE(plugin, nullptr);
        auto instance = plugin->create_instance();
        ASSERT_TRUE(instance);
        instance->set_text("precisionComputation", "normal");
        instance->set_value("filmBreathEnabled", {0});
        instance->set_value("gateWeaveEnabled", {0});
        instance->set_value("printCorrectionExposure", {1});
        // The grain page is built and its grain starts on whatever the masks say.
        if (instance->has_param("grainEnabled")) instance->set_value("grainEnabled", {0});
        instance->set_clip_image("Source", &source);
        ASSERT_EQ(instance->render(0), kOfxStatOK);
        EXPECT_TRUE(host.records().messages.empty());
        const host::Image& out = instance->output();
        const float* data = static_cast<const float*>(out.data());
        outputs.emplace_back(data, data + out.byte_size() / sizeof(float));
    }
    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    EXPECT_EQ(std::memcmp(outputs[0].data(), outputs[1].data(), outputs[0].size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace tamsolen::ofx::testing
