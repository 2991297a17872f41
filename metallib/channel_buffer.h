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

// The two samples around the texel centre of grid position i, along an axis of `size` samples,
// where ratio = size / grid size; clamped to the border.
struct LinearTaps {
    uint32_t i0, i1;
    float t;
    LinearTaps(uint32_t i, float ratio, uint32_t size) {
        const float c = std::clamp((float(i) + 0.5f) * ratio - 0.5f, 0.0f, float(size - 1));
        i0 = static_cast<uint32_t>(c);  // c is not negative: truncation is the floor, without a call
        i1 = std::min(i0 + 1, size - 1);
        t = c - float(i0);
    }
    float operator()(const float* line) const { return line[i0] + (line[i1] - line[i0]) * t; }
};

// A linear sample of a width × height buffer at grid position (x, y).
inline float sample(const float* data, uint32_t width, const LinearTaps& x, const LinearTaps& y) {
    const float top = x(data + size_t(y.i0) * width), bottom = x(data + size_t(y.i1) * width);
    return top + (bottom - top) * y.t;
}

}  // namespace tsln::kl::channel
