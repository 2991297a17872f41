#pragma once

// The arguments of "kernel_stream_transform_ext" (metallib/stream_transform.cpp), with the layouts
// of the curve and matrix blocks it takes as bytes.

#include <cstdint>

#include "metallib/argument_table.h"

namespace tsln::kl::args {

struct StreamTransformExt {
    // The power curve: enabled, power p, input offset a, input scale s, output offset c, output
    // scale k, unused.
    struct Gamma {
        uint32_t enabled;
        float power, in_offset, in_scale, out_offset, out_scale, unused;
    };
    // The log curve: enabled, log scale A, linear scale B, linear offset C, log offset D, linear
    // slope E, linear intercept F, linear cut L, log cut G, two unused.
    struct Curve {
        uint32_t enabled;
        float log_scale, lin_scale, lin_offset, log_offset, slope, intercept, lin_cut, log_cut, unused[2];
    };
    // 4 × 4, column-major, acting on (r, g, b, 1).
    struct Matrix {
        float m[16];
    };
    static_assert(sizeof(Gamma) == 28 && sizeof(Curve) == 44 && sizeof(Matrix) == 64);

    static constexpr const char* name = "kernel_stream_transform_ext";
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr TextureArgument lut{2, "lut"};
    static constexpr ValueArgument<Gamma> gamma{3, "gamma"};
    static constexpr ValueArgument<Curve> curve{4, "curve"};
    static constexpr ValueArgument<Matrix> forward_matrix{5, "forward_matrix"};
    static constexpr ValueArgument<Matrix> inverse_matrix{6, "inverse_matrix"};
    static constexpr ValueArgument<int32_t> direction{7, "direction"};  // a TSLN_TransformDirection
    static constexpr ValueArgument<bool> lut_in_use{8, "lut_in_use"};
    static constexpr ValueArgument<bool> function_in_use{9, "function_in_use"};
    static constexpr ValueArgument<float> impact{10, "impact"};
    static constexpr auto reflection =
        reflect(source, destination, lut, gamma, curve, forward_matrix, inverse_matrix, direction, lut_in_use,
                function_in_use, impact);
};

}  // namespace tsln::kl::args
