#pragma once

// The value transform applied to one channel when a frame is split into per-channel buffers, and
// undone when the buffers are joined back. Kind 0 is a logarithmic encoding
//     y = b * sign(x) * log(1 + a |x|) / log(1 + a)
// in which a convolution acts on the logarithm of the light rather than on the light itself; 0 and 1
// keep their places when b is 1.
// Direction 0 encodes, 1 decodes, any other value leaves the channel as it is. A channel whose
// integer switch is 0 is left as it is, as is one with a or b not above 0; a flag in place of the
// integer switch means there is no switch.

#include <cmath>
#include <cstdint>

namespace tsln::kl::channel {

enum Kind : int32_t { log_linear = 0 };
enum Direction : int32_t { encode = 0, decode = 1 };

struct Transform {
    int32_t kind = log_linear;
    int32_t direction = 2;
    float a = 0.0f, b = 1.0f;
    bool enabled = false;

    Transform(int32_t kind_, int32_t direction_, float a_, float b_, bool switched_on)
        : kind(kind_), direction(direction_), a(a_), b(b_) {
        enabled = switched_on && kind == log_linear && (direction == encode || direction == decode) &&
                  a > 0.0f && b > 0.0f && std::isfinite(a) && std::isfinite(b);
        log_scale = enabled ? std::log1p(a) : 1.0f;
    }

    float operator()(float x) const {
        if (!enabled) return x;
        const float magnitude = std::fabs(x);
        const float v = direction == encode ? b * std::log1p(a * magnitude) / log_scale
                                            : std::expm1(magnitude / b * log_scale) / a;
        return std::copysign(v, x);
    }

  private:
    float log_scale = 1.0f;
};

}  // namespace tsln::kl::channel
