#pragma once

// The arguments of "kernel_buffer_to_texture" and "kernel_texture_to_buffer" (metallib/transfer.cpp):
// a buffer of width × height × depth RGBA floats, row after row.

#include "metallib/argument_table.h"
#include "metallib/vector.h"

namespace tsln::kl::args {

struct BufferToTexture {
    static constexpr const char* name = "kernel_buffer_to_texture";
    static constexpr BufferArgument<const float4> pixels{0, "pixels"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr auto reflection = reflect(pixels, destination);
};

struct TextureToBuffer {
    static constexpr const char* name = "kernel_texture_to_buffer";
    static constexpr TextureArgument source{0, "source"};
    static constexpr BufferArgument<float4> pixels{1, "pixels"};
    static constexpr auto reflection = reflect(source, pixels);
};

}  // namespace tsln::kl::args
