/*
 * Defines a scale-and-offset kernel with a compile-time constant, Extra, so that two libraries can
 * export the same function name and still give different results. The argument struct states each
 * index once, for the reflection and the constructor alike.
 */
#pragma once

#include "metallib/kernel.h"

struct ScaleOffsetArguments {
    static constexpr const char* name = "kernel_scale_offset";
    static constexpr tsln::kl::TextureArgument source{0, "source"};
    static constexpr tsln::kl::TextureArgument destination{1, "destination"};
    static constexpr tsln::kl::ValueArgument<float> scale{2, "scale"};
    static constexpr tsln::kl::ValueArgument<tsln::kl::float4> offset{3, "offset"};
    static constexpr auto reflection = tsln::kl::reflect(source, destination, scale, offset);
};

// destination = source × scale + offset + Extra, sampled at texel centres when the sizes differ.
template <int Extra>
struct ScaleOffsetKernel {
    using Args = ScaleOffsetArguments;
    tsln::kl::Texture source, destination;
    float scale;
    tsln::kl::float4 offset;
    explicit ScaleOffsetKernel(const tsln::kl::Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          scale(a.value(Args::scale)),
          offset(a.value(Args::offset)) {}
    // The destination sets the grid: a 2 × 1 source with a 4 × 1 destination runs at four
    // positions.
    tsln::kl::Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(source.read_for(extent(), x, y, z) * scale + offset + float(Extra), x, y, z);
    }
};
