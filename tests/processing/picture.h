/*
 * Supplies image-processing tests with input pictures, a route onto the GPU and back, and figures
 * to judge a result by. A picture is a flat float vector, four values per texel, row by row. A
 * test builds one, turns it into a texture through the fixture, runs work on the fixture's queue,
 * reads the texels back as 32-bit floats and reduces them to a few statistics. The textures and
 * format conversions made by one fixture share its queue.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gpu/passes/pass_kernel.h"
#include "gpu/texture.h"
#include "mtl/command.h"
#include "mtl/device.h"

namespace tamsolen::test {

inline const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;
inline constexpr size_t kWidth = 48;
inline constexpr size_t kHeight = 32;
// One step of a 16-bit channel.
inline constexpr float kSixteenBitStep = 1.0f / 65535.0f;

// Ramps of every hue and level, with highlights up to 1.25.
inline std::vector<float> test_picture() {
    std::vector<float> v;
    v.reserve(kWidth * kHeight * 4);
    for (size_t y = 0; y < kHeight; ++y)
        for (size_t x = 0; x < kWidth; ++x) {
            // Dividing by the size minus one lets the last column and row reach exactly 1: red
            // runs from 0.02 to 1.25 across, green from 0.03 to 0.93 down.
            const float u = float(x) / float(kWidth - 1), w = float(y) / float(kHeight - 1);
            v.insert(v.end(), {0.02f + 1.23f * u, 0.03f + 0.9f * w,
                               0.05f + 0.85f * (1.0f - u) * (0.3f + 0.7f * w), 1.0f});
        }
    return v;
}

inline std::vector<float> grey_card(float level) {
    std::vector<float> v;
    v.reserve(kWidth * kHeight * 4);
    for (size_t i = 0; i < kWidth * kHeight; ++i) v.insert(v.end(), {level, level, level, 1.0f});
    return v;
}

struct Measures {
    double mean = 0;      // of all colour channels
    double contrast = 0;  // standard deviation of the luminance
    double chroma = 0;    // mean of max − min
    double channel[3] = {0, 0, 0};
};

// Sums over the texels in double, ignoring alpha, then divides by their count, so the picture must
// hold at least one texel.
inline Measures measure(const std::vector<float>& v) {
    Measures m;
    const size_t n = v.size() / 4;
    double sum_l = 0, sum_l2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const float r = v[i * 4], g = v[i * 4 + 1], b = v[i * 4 + 2];
        const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        sum_l += l;
        sum_l2 += l * l;
        m.channel[0] += r;
        m.channel[1] += g;
        m.channel[2] += b;
        m.chroma += std::max({r, g, b}) - std::min({r, g, b});
    }
    for (double& c : m.channel) c /= double(n);
    m.mean = (m.channel[0] + m.channel[1] + m.channel[2]) / 3.0;
    m.chroma /= double(n);
    const double mean_l = sum_l / double(n);
    // Variance is the mean square minus the squared mean. On a flat picture rounding can push it
    // just below zero, and the clamp keeps sqrt from giving NaN.
    m.contrast = std::sqrt(std::max(0.0, sum_l2 / double(n) - mean_l * mean_l));
    return m;
}

struct PictureFixture : ::testing::Test {
    // The queue's initializer uses the device, so the device must stay declared first.
    mtl::Device* device = mtl::MTLCreateSystemDefaultDevice();
    mtl::Ref<mtl::CommandQueue> queue = mtl::adopt(device->newCommandQueue());
    const void* q() const { return queue.get(); }

    // The vector must hold width * height * 4 floats; its size is not passed on with the pointer.
    std::shared_ptr<TextureHolder> frame(const std::vector<float>& pixels, size_t width = kWidth,
                                         size_t height = kHeight) const {
        TextureDesc d;
        d.width = width;
        d.height = height;
        return d.make(q(), pixels.data());
    }
    // The picture in a frame of another float width, and a frame's texels back as 32-bit floats.
    std::shared_ptr<TextureHolder> frame_of(const std::vector<float>& pixels,
                                            TextureDesc::PixelFormat format) const {
        auto full = frame(pixels);
        if (format == TextureDesc::rgba32float) return full;
        TextureDesc d = full->get_desc();
        d.pixel_format = format;
        auto converted = d.make(q());
        PassKernel(q(), full, converted, false, kLibrary).process();
        return converted;
    }
    std::vector<float> floats_of(const std::shared_ptr<TextureHolder>& t) const {
        if (t->get_desc().pixel_format == TextureDesc::rgba32float) return contents(t);
        TextureDesc d = t->get_desc();
        d.pixel_format = TextureDesc::rgba32float;
        auto full = d.make(q());
        PassKernel(q(), t, full, false, kLibrary).process();
        return contents(full);
    }
    // Waits for the queue's work by reading back.
    static std::vector<float> contents(const std::shared_ptr<TextureHolder>& t) {
        std::vector<float> v;
        // A true result means the read failed. EXPECT is needed here because ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_FALSE(t->get_contents(v));
        return v;
    }
};

}  // namespace tamsolen::test
