#pragma once

// Single-channel float buffers of width × height, row after row: how the per-channel passes and the
// convolutions read their arguments, and how a buffer is read at another size.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "metallib/arguments.h"
#include "metallib/channel_transform.h"

namespace tsln::kl::channel {

// A size argument; negative sizes count as empty.
inline uint32_t size_argument(const Arguments& a, uint32_t index) {
    return static_cast<uint32_t>(std::max(a.value<int32_t>(index), 0));
}

// The channel buffer at `index`, which must hold width × height floats.
template <class T>
BufferView<T> plane(const Arguments& a, uint32_t index, uint32_t width, uint32_t height) {
    return a.buffer<T>(index, size_t(width) * height);
}

// The per-channel switch: an unsigned integer, or a flag when the caller has no switches.
inline bool switched_on(const Arguments& a, uint32_t index) {
    if (a.buffer<uint8_t>(index, 1).size() >= sizeof(uint32_t)) return a.value<uint32_t>(index) != 0;
    return true;
}

// The transform whose arguments start at `first`: a, b, switch, direction, kind.
inline Transform transform_argument(const Arguments& a, uint32_t first) {
    return Transform(a.value<int32_t>(first + 4), a.value<int32_t>(first + 3), a.value<float>(first),
                     a.value<float>(first + 1), switched_on(a, first + 2));
}

// A linear sample at the texel centre of grid position (x, y), clamped to the border.
inline float sample(const float* data, uint32_t width, uint32_t height, uint32_t grid_width,
                    uint32_t grid_height, uint32_t x, uint32_t y) {
    auto taps = [](uint32_t i, uint32_t grid, uint32_t size, uint32_t& i0, uint32_t& i1, float& t) {
        const float c =
            std::clamp((float(i) + 0.5f) * float(size) / float(grid) - 0.5f, 0.0f, float(size - 1));
        const float base = std::floor(c);
        i0 = static_cast<uint32_t>(base);
        i1 = std::min(i0 + 1, size - 1);
        t = c - base;
    };
    uint32_t x0, x1, y0, y1;
    float tx, ty;
    taps(x, grid_width, width, x0, x1, tx);
    taps(y, grid_height, height, y0, y1, ty);
    const float* r0 = data + size_t(y0) * width;
    const float* r1 = data + size_t(y1) * width;
    const float top = r0[x0] + (r0[x1] - r0[x0]) * tx;
    const float bottom = r1[x0] + (r1[x1] - r1[x0]) * tx;
    return top + (bottom - top) * ty;
}

}  // namespace tsln::kl::channel
