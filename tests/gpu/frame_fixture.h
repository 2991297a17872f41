#pragma once

// A command queue with small frames made from pixels, for the tests of the frame passes.

#include <array>
#include <memory>
#include <vector>

#include "gpu/passes/channels.h"
#include "gpu/texture.h"
#include "gpu_fixture.h"
#include "installed_library.h"

namespace tamsolen::test {

struct FrameFixture : QueueFixture {
    std::shared_ptr<TextureHolder> texture(size_t w, size_t h, const std::vector<float>& pixels) {
        return TextureHolder::Make(q(), frame_desc(w, h), pixels.data());
    }
    std::shared_ptr<TextureHolder> constant(size_t w, size_t h, float r, float g, float b, float a) {
        return texture(w, h, constant_frame(w, h, r, g, b, a));
    }
    // One pixel of 1 in channel `k` at (x, y), else 0.
    std::shared_ptr<TextureHolder> impulse(size_t w, size_t h, size_t x, size_t y, size_t k) {
        std::vector<float> v(w * h * 4, 0.0f);
        v[(y * w + x) * 4 + k] = 1.0f;
        return texture(w, h, v);
    }
};

// The logarithmic channel transform (kind 0, encoding on the split) of strengths `a`, each channel
// switched on or off.
inline ChannelsDesc::Transform log_transform(const std::array<float, 4>& a,
                                             const std::array<uint32_t, 4>& on) {
    ChannelsDesc::Transform t;
    t.first = a;
    t.second = {1, 1, 1, 0};
    t.third = on;
    t.direction = TSLN_ToStream;
    return t;
}

}  // namespace tamsolen::test
