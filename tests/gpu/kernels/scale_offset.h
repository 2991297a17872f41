#pragma once

#include "metallib/kernel.h"

// destination = source × scale + offset + Extra, sampled at texel centres when the sizes differ.
template <int Extra>
struct ScaleOffsetKernel {
    static constexpr const char* name = "kernel_scale_offset";
    static constexpr TSLN_KL_Argument arguments[] = {
        tsln::kl::texture_argument("source", 0), tsln::kl::texture_argument("destination", 1),
        tsln::kl::buffer_argument("scale", 2), tsln::kl::buffer_argument("offset", 3)};
    tsln::kl::Texture source, destination;
    float scale;
    tsln::kl::float4 offset;
    explicit ScaleOffsetKernel(const tsln::kl::Arguments& a)
        : source(a.texture(0)),
          destination(a.texture(1)),
          scale(a.value<float>(2)),
          offset(a.value<tsln::kl::float4>(3)) {}
    tsln::kl::Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(source.read_for(extent(), x, y, z) * scale + offset + float(Extra), x, y, z);
    }
};
