// The fast blur's line pass: one side of a symmetric Gaussian given as (weight, offset) pairs, each
// pair read once on either side of the written texel with one filtered read standing in for two
// adjacent taps. Offsets are in texels of the written texture along the direction at index 5; the
// input is read at normalised coordinates, so an input of another size is sampled where the
// written texel lies. Reads past the border clamp to the edge.
#include "metallib/arguments/fast_blur.h"

#include <cmath>

#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

struct Convolve2Line {
    using Args = args::Convolve2Line;

    Texture source, destination;
    int32_t count;
    const float* weights;
    const float* offsets;
    float2 direction;
    // Along a row or a column of an input of the written size, two texel reads replace the
    // four of a bilinear sample.
    bool along_row, along_column;

    explicit Convolve2Line(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          count(std::max(a.value(Args::count), 0)),
          weights(a.buffer(Args::weights, size_t(count)).data),
          offsets(a.buffer(Args::offsets, size_t(count)).data),
          direction(a.value(Args::direction)) {
        const bool same_size = source.extent() == destination.extent();
        along_row = same_size && direction.x == 1.0f && direction.y == 0.0f;
        along_column = same_size && direction.x == 0.0f && direction.y == 1.0f;
    }

    Extent extent() const { return destination.extent(); }

    // The linear read at position p (in texels, texel centres at i + 0.5 shifted to i) of line `line`;
    // a position that is not a number reads the first texel.
    template <bool Row>
    float4 line_read(float p, uint32_t fixed, uint32_t length, uint32_t z) const {
        const float clamped = p > 0.0f ? std::min(p, float(length - 1)) : 0.0f;
        const float base = std::floor(clamped);
        const uint32_t i0 = uint32_t(base);
        const uint32_t i1 = std::min(i0 + 1, length - 1);
        const float t = clamped - base;
        const float4 a = Row ? source.read(i0, fixed, z) : source.read(fixed, i0, z);
        if (t == 0.0f) return a;
        const float4 b = Row ? source.read(i1, fixed, z) : source.read(fixed, i1, z);
        return a + (b - a) * t;
    }

    template <bool Row>
    float4 along_line(uint32_t x, uint32_t y, uint32_t z) const {
        const uint32_t length = Row ? source.get_width() : source.get_height();
        const uint32_t fixed = Row ? y : x;
        const float centre = float(Row ? x : y);
        float4 sum{};
        for (int32_t j = 0; j < count; ++j)
            sum += (line_read<Row>(centre + offsets[j], fixed, length, z) +
                    line_read<Row>(centre - offsets[j], fixed, length, z)) *
                   weights[j];
        return sum;
    }

    float4 sampled(uint32_t x, uint32_t y) const {
        const float w = float(destination.get_width()), h = float(destination.get_height());
        const float u = (float(x) + 0.5f) / w, v = (float(y) + 0.5f) / h;
        const float du = direction.x / w, dv = direction.y / h;
        float4 sum{};
        for (int32_t j = 0; j < count; ++j) {
            const float o = offsets[j];
            sum += (source.sample(linear_sampler, float2{u + o * du, v + o * dv}) +
                    source.sample(linear_sampler, float2{u - o * du, v - o * dv})) *
                   weights[j];
        }
        return sum;
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        float4 value;
        if (along_row)
            value = along_line<true>(x, y, z);
        else if (along_column)
            value = along_line<false>(x, y, z);
        else
            value = sampled(x, y);
        destination.write(value, x, y, z);
    }
};
TSLN_KERNEL(Convolve2Line);

}  // namespace
