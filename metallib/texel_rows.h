#pragma once

// Per-texel functions of the whole texel (alpha included) run a row at a time over float frames; a
// colour function whose alpha passes unchanged takes colour::PerPixel (metallib/colour.h) instead.
// A function that reads only the texel it writes hands its per-texel body to map_row(); frames of
// 32-bit or 16-bit floats of equal sizes are then read and written straight from their rows, and
// anything else (another size, another format) goes through the general texel reads.

#include <cstdint>
#include <cstring>

#include "metallib/half.h"
#include "metallib/texture.h"

namespace tsln::kl {

namespace detail {

inline bool is_float_frame(Format f) {
    return f == Format::RGBA32Float || f == Format::RGBA16Float;
}

inline float4 load_row_texel(const std::byte* p, bool half) {
    if (!half) return load<float4>(p);
    uint16_t h[4];
    std::memcpy(h, p, sizeof h);
    return {half_to_float(h[0]), half_to_float(h[1]), half_to_float(h[2]), half_to_float(h[3])};
}

inline void store_row_texel(std::byte* p, const float4& v, bool half) {
    if (!half) return store(p, v);
    const uint16_t h[4] = {float_to_half(v.x), float_to_half(v.y), float_to_half(v.z), float_to_half(v.w)};
    std::memcpy(p, h, sizeof h);
}

}  // namespace detail

// destination(x, y, z) = f(source(x, y, z), x) for x in [x_begin, x_end): f maps a texel (and its
// column) to a texel.
// The same texture may be both source and destination.
template <class F>
inline void map_row(const Texture& source, const Texture& destination, uint32_t y, uint32_t x_begin,
                    uint32_t x_end, uint32_t z, F&& f) {
    if (source.extent() == destination.extent() && detail::is_float_frame(source.format()) &&
        detail::is_float_frame(destination.format())) {
        const bool half_in = source.format() == Format::RGBA16Float;
        const bool half_out = destination.format() == Format::RGBA16Float;
        const uint32_t step_in = half_in ? 8 : 16, step_out = half_out ? 8 : 16;
        const std::byte* in = source.texel(x_begin, y, z);
        std::byte* out = destination.texel(x_begin, y, z);
        for (uint32_t x = x_begin; x < x_end; ++x, in += step_in, out += step_out)
            detail::store_row_texel(out, f(detail::load_row_texel(in, half_in), x), half_out);
        return;
    }
    for (uint32_t x = x_begin; x < x_end; ++x)
        destination.write(f(source.read_for(destination.extent(), x, y, z), x), x, y, z);
}

}  // namespace tsln::kl
