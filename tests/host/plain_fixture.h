#pragma once

// The plain test plug-ins (tests/host/plugins/): where their bundles are, a host with one of them
// instantiated, and pictures compared pixel by pixel.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "host/host.h"

namespace tamsolen::host::testing {

inline std::string plain_bundle(const std::string& name) {
    return std::string(TAMSOLEN_TEST_PLAIN_DIR) + "/" + name + ".ofx.bundle";
}

// Loads the bundle's plug-in `index` up to an instance in `context` (the preferred one when empty).
inline std::unique_ptr<Instance> make_plain_instance(Host& host, const std::string& name,
                                                     std::size_t index = 0, const std::string& context = {}) {
    auto opened = host.open_bundle(plain_bundle(name));
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
    if (!opened || host.plugin_count() <= index) return nullptr;
    Plugin& plugin = host.plugin(index);
    EXPECT_TRUE(succeeded(kOfxActionLoad, plugin.load()));
    EXPECT_TRUE(succeeded(kOfxActionDescribe, plugin.describe()));
    EXPECT_TRUE(succeeded(kOfxImageEffectActionDescribeInContext, plugin.describe_in_context(context)));
    return plugin.create_instance();
}

// An image whose every pixel comes from a function of its position.
inline Image painted(const OfxRectI& bounds, PixelFormat format,
                     const std::function<std::array<float, 4>(int x, int y)>& paint) {
    Image image(bounds, format);
    for (int y = bounds.y1; y < bounds.y2; ++y)
        for (int x = bounds.x1; x < bounds.x2; ++x) image.set_rgba(x, y, paint(x, y));
    return image;
}

inline Image constant(const OfxRectI& bounds, std::array<float, 4> value) {
    return painted(bounds, PixelFormat{}, [&](int, int) { return value; });
}

// Values across 0..1 that differ in every channel.
inline Image ramp(const OfxRectI& bounds, PixelFormat format = {}) {
    const float w = float(bounds.x2 - bounds.x1);
    const float h = float(bounds.y2 - bounds.y1);
    return painted(bounds, format, [&](int x, int y) {
        const float u = (float(x - bounds.x1) + 0.5f) / w;
        const float v = (float(y - bounds.y1) + 0.5f) / h;
        return std::array<float, 4>{u, v, 1.0f - u * v, 0.5f + 0.5f * u};
    });
}

// The output compared with the expected picture, pixel by pixel: same bounds and format, every
// channel within `tolerance` (in 0..1 units).
inline ::testing::AssertionResult same_picture(const Image& actual, const Image& expected, float tolerance) {
    const OfxRectI& a = actual.bounds();
    const OfxRectI& e = expected.bounds();
    if (a.x1 != e.x1 || a.y1 != e.y1 || a.x2 != e.x2 || a.y2 != e.y2)
        return ::testing::AssertionFailure()
               << "bounds " << a.x1 << "," << a.y1 << "," << a.x2 << "," << a.y2 << " instead of " << e.x1
               << "," << e.y1 << "," << e.x2 << "," << e.y2;
    if (actual.format() != expected.format())
        return ::testing::AssertionFailure()
               << "format " << ofx_name(actual.format().depth) << " " << ofx_name(actual.format().components)
               << " instead of " << ofx_name(expected.format().depth) << " "
               << ofx_name(expected.format().components);
    for (int y = e.y1; y < e.y2; ++y)
        for (int x = e.x1; x < e.x2; ++x) {
            const auto got = actual.rgba(x, y);
            const auto want = expected.rgba(x, y);
            for (int c = 0; c < 4; ++c)
                if (!(std::abs(got[c] - want[c]) <= tolerance))
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << c
                                                         << " is " << got[c] << " instead of " << want[c];
        }
    return ::testing::AssertionSuccess();
}

}  // namespace tamsolen::host::testing
