#pragma once

// The arguments of the identity LUTs and the LUT conversions (metallib/clut.cpp).

#include "metallib/argument_table.h"
#include "metallib/vector.h"

namespace tsln::kl::args {

// "kernel_make1DLut" and "kernel_make3DLut": entry value = index / (n − 1) × scale + offset.
struct MakeLut {
    static constexpr TextureArgument lut{0, "lut"};
    static constexpr ValueArgument<float2> scale_offset{1, "scale_offset"};
    static constexpr auto reflection = reflect(lut, scale_offset);
};
struct Make1DLut : MakeLut {
    static constexpr const char* name = "kernel_make1DLut";
};
struct Make3DLut : MakeLut {
    static constexpr const char* name = "kernel_make3DLut";
};

// "kernel_make2DLut": the square layout of tiles × tiles slices.
struct Make2DLut {
    static constexpr const char* name = "kernel_make2DLut";
    static constexpr TextureArgument lut{0, "lut"};
    static constexpr ValueArgument<float2> scale_offset{1, "scale_offset"};
    static constexpr ValueArgument<uint32_t> tiles{2, "tiles"};
    static constexpr auto reflection = reflect(lut, scale_offset, tiles);
};

// Every conversion of a LUT to another kind or size ("kernel_convert…" and "kernel_resample…").
struct ConvertLut {
    static constexpr TextureArgument identity{0, "identity"};
    static constexpr TextureArgument target{1, "target"};
    static constexpr TextureArgument source{2, "source"};
    static constexpr auto reflection = reflect(identity, target, source);
};

}  // namespace tsln::kl::args
