#pragma once

// A host with the test gain plug-in loaded, described in the filter context and instantiated.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/host.h"

namespace tamsolen::host::testing {

inline constexpr const char* kGainBundle = TAMSOLEN_TEST_GAIN_BUNDLE;
inline constexpr const char* kGainPluginId = "org.tamsolen.test.gain";
inline constexpr const char* kResetMessage = "gain reset to 100% (%s %d %n)";

// Loads the plug-in up to an instance; each step must succeed.
inline std::unique_ptr<Instance> make_gain_instance(Host& host) {
    auto opened = host.open_bundle(kGainBundle);
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
    if (!opened || host.plugin_count() != 1) return nullptr;
    Plugin& plugin = host.plugin(0);
    EXPECT_EQ(plugin.load(), kOfxStatOK);
    EXPECT_EQ(plugin.describe(), kOfxStatOK);
    EXPECT_EQ(plugin.describe_in_context(), kOfxStatOK);
    return plugin.create_instance();
}

// A 64 x 48 source whose pixel (x, y) of the image holds (x, y, x + y, 0.5) / 100.
inline Image gradient(OfxRectI bounds, int padding = 0) {
    Image image(bounds, padding);
    for (int y = bounds.y1; y < bounds.y2; ++y) {
        for (int x = bounds.x1; x < bounds.x2; ++x) {
            float* p = image.pixel(x, y);
            p[0] = float(x) / 100.0f;
            p[1] = float(y) / 100.0f;
            p[2] = float(x + y) / 100.0f;
            p[3] = 0.5f;
        }
    }
    return image;
}

}  // namespace tamsolen::host::testing
