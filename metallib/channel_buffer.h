#pragma once

// Single-channel float buffers of width × height, row after row: how the per-channel passes and the
// convolutions read their arguments, and how a buffer is read at another size.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "metallib/arguments.h"
#include "metallib/channel_transform.h"

namespace tsln::kl::channel {

// A size argument; negative sizes count as empty.
inline uint32_t size_argument(const Arguments& a, ValueArgument<int32_t> size) {
    return static_cast<uint32_t>(std::max(a.value(size), 0));
}

// A channel buffer, which must hold width × height floats.
template <class T>
BufferView<T> plane(const Arguments& a, BufferArgument<T> buffer, uint32_t width, uint32_t height) {
    return a.buffer(buffer, size_t(width) * height);
}

// The per-channel switch: an unsigned integer, or a flag when the caller has no switches.
inline bool switched_on(const Arguments& a, BytesArgument on) {
    const BufferView<const std::byte> bytes = a.bytes(on, 1);
    if (bytes.size() < sizeof(uint32_t)) return true;
    uint32_t value;
    std::memcpy(&value, bytes.data, sizeof value);
    return value != 0;
}

// The transform of the table `Args` (metallib/arguments/channels.h).
template <class Args>
Transform transform_argument(const Arguments& a) {
    return Transform(a.value(Args::kind), a.value(Args::direction), a.value(Args::a), a.value(Args::b),
                     switched_on(a, Args::switch_on));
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
