// The analysis functions of the edge detector and of the fringe reduction.
//
// kernel_derivative_edges: a soft edge map of a (blurred) picture. Luminance is first compressed
//   (logarithmically, so that a step reads alike in the shadows and in the highlights); the edge value
//   is the length of the central-difference gradient taken `edge_width` texels on either side of the
//   written texel, less a small noise floor, times `edge_strength`, held to [0, 1]. A step edge so
//   gives a band about twice `edge_width` texels wide, and a flat picture gives exactly 0. The map is
//   written as grey with alpha 1.
// kernel_saturation_average: one axis of a window average of colour that keeps each texel's own
//   luminance: the texel becomes its luminance times the colour of the weighted sum of the window's
//   texels (`size` texels on each side along the direction, those beyond the border left out). A
//   texel weighs 1 / (1 + 4 s), s its saturation (max − min) / max, so that where colourful and
//   neutral texels meet the neutral ones carry the average; evenly coloured windows keep their
//   colour. Run along rows and then along columns, it spreads the hue and saturation of a square
//   over it while the luminance, and with it every edge, stays where it was.
//
// Both read around the written texel, so neither runs in place: their passes give them inputs of
// their own. An input of another size than the grid is sampled at normalised coordinates.
#include "metallib/arguments/edges.h"

#include <algorithm>
#include <cmath>

#include "metallib/colour.h"
#include "metallib/rows.h"
#include "metallib/texel_rows.h"

using namespace tsln::kl;

namespace {

// Float frames of the grid's size are read straight from their rows; the values are those of
// Texture::read, so both forms give the same bits.
inline bool direct_rows(const Texture& in, const Texture& out) {
    return in.extent() == out.extent() && detail::is_float_frame(in.format()) &&
           detail::is_float_frame(out.format());
}

inline float4 row_texel(const Texture& t, uint32_t x, uint32_t y, uint32_t z) {
    return detail::load_row_texel(t.texel(x, y, z), t.format() == Format::RGBA16Float);
}

// The input at grid position (x, y) (which may lie outside the grid): the texel itself, clamped to
// the border, when the sizes agree; else a linear sample at the position's normalised centre.
inline float4 read_around(const Texture& in, const Extent& grid, int64_t x, int64_t y, uint32_t z) {
    if (in.extent() == grid) {
        const auto cx = uint32_t(std::clamp<int64_t>(x, 0, int64_t(grid.width) - 1));
        const auto cy = uint32_t(std::clamp<int64_t>(y, 0, int64_t(grid.height) - 1));
        return in.read(cx, cy, z);
    }
    return in.sample(linear_sampler,
                     float2{(float(x) + 0.5f) / float(grid.width), (float(y) + 0.5f) / float(grid.height)});
}

// ---------------------------------------------------------------------------------------------
// Derivative edges

// Below this gradient (in compressed luminance, where 0..1 spans black to white) a picture counts
// as flat: rounding in the blur before never reads as an edge.
constexpr float kNoiseFloor = 1.0f / 1024.0f;
// The widest reach the function takes; wider edges come from the blurs around it.
constexpr int32_t kMaxReach = 64;

// log2(1 + 16 y) / log2(17): 0 and 1 keep their places; shadows get room. Values that are not
// positive (or not a number) count as black.
inline float compressed_luminance(const float4& c) {
    const float y = colour::luminance(c.xyz());
    return y > 0.0f ? std::log2(1.0f + 16.0f * y) * (1.0f / 4.08746284f) : 0.0f;
}

struct DerivativeEdges {
    using Args = args::DerivativeEdges;
    Texture source, destination;
    int32_t reach;
    float strength;

    explicit DerivativeEdges(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          reach(reach_of(a.value(Args::edge_width))),
          strength(a.value(Args::edge_strength)) {}

    // The width rounded to whole texels, at least 1; not a number counts as 1.
    static int32_t reach_of(float width) {
        if (!(width >= 1.0f)) return 1;
        return int32_t(std::min(std::lround(width), long(kMaxReach)));
    }

    Extent extent() const { return destination.extent(); }

    // From the compressed luminance left, right, above and below.
    float edge(float left, float right, float up, float down) const {
        const float gx = right - left, gy = down - up;
        const float v = strength * (std::sqrt(gx * gx + gy * gy) - kNoiseFloor);
        // Not a number (an infinite input) reads as no edge.
        return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    }
    static float4 grey(float e) { return {e, e, e, 1.0f}; }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = extent();
        const int64_t ix = x, iy = y;
        const float e = edge(compressed_luminance(read_around(source, grid, ix - reach, iy, z)),
                             compressed_luminance(read_around(source, grid, ix + reach, iy, z)),
                             compressed_luminance(read_around(source, grid, ix, iy - reach, z)),
                             compressed_luminance(read_around(source, grid, ix, iy + reach, z)));
        destination.write(grey(e), x, y, z);
    }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (!direct_rows(source, destination)) {
            for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
            return;
        }
        const int64_t last_x = int64_t(source.get_width()) - 1, last_y = int64_t(source.get_height()) - 1;
        const auto up = uint32_t(std::max<int64_t>(int64_t(y) - reach, 0));
        const auto down = uint32_t(std::min<int64_t>(int64_t(y) + reach, last_y));
        const bool half_out = destination.format() == Format::RGBA16Float;
        for (uint32_t x = x_begin; x < x_end; ++x) {
            const auto left = uint32_t(std::max<int64_t>(int64_t(x) - reach, 0));
            const auto right = uint32_t(std::min<int64_t>(int64_t(x) + reach, last_x));
            const float e = edge(compressed_luminance(row_texel(source, left, y, z)),
                                 compressed_luminance(row_texel(source, right, y, z)),
                                 compressed_luminance(row_texel(source, x, up, z)),
                                 compressed_luminance(row_texel(source, x, down, z)));
            detail::store_row_texel(destination.texel(x, y, z), grey(e), half_out);
        }
    }
};
TSLN_ROW_KERNEL(DerivativeEdges);

// ---------------------------------------------------------------------------------------------
// Saturation average

// Below this summed luminance a window holds no colour to speak of: the texel stays as it is.
constexpr float kDarkWindow = 1e-6f;
// How much less a fully saturated texel weighs in the average than a neutral one, less 1.
constexpr float kSaturationWeight = 4.0f;

// 1 / (1 + 4 s), s = (max − min) / max held to [0, 1]; a texel without a positive channel is neutral.
inline float weight_of(const float3& c) {
    const float high = colour::max3(c);
    const float s = high > 0.0f ? std::min((high - colour::min3(c)) / high, 1.0f) : 0.0f;
    return 1.0f / (1.0f + kSaturationWeight * s);
}

struct SaturationAverage {
    using Args = args::SaturationAverage;
    Texture source, destination;
    int32_t size;
    int2 direction;

    explicit SaturationAverage(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          size(std::clamp(a.value(Args::size), 0, 4096)),
          direction(a.value(Args::direction)) {}

    Extent extent() const { return destination.extent(); }

    // The written texel from the centre texel and `read(step)`, the input `step` texels along the
    // direction (only steps inside the grid are asked for).
    template <class Read>
    float4 average(uint32_t x, uint32_t y, const float4& centre, const Read& read) const {
        const Extent grid = extent();
        float3 sum{};
        for (int32_t step = -size; step <= size; ++step) {
            const int64_t px = int64_t(x) + int64_t(direction.x) * step;
            const int64_t py = int64_t(y) + int64_t(direction.y) * step;
            if (px < 0 || py < 0 || px >= int64_t(grid.width) || py >= int64_t(grid.height)) continue;
            const float3 c = step == 0 ? centre.xyz() : read(uint32_t(px), uint32_t(py)).xyz();
            sum += c * weight_of(c);
        }
        const float total = colour::luminance(sum);
        const float own = colour::luminance(centre.xyz());
        if (!(total > kDarkWindow)) return centre;
        const float3 rgb = sum * (own / total);
        if (!std::isfinite(rgb.x) || !std::isfinite(rgb.y) || !std::isfinite(rgb.z)) return centre;
        return colour::with_rgb(centre, rgb);
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const Extent grid = extent();
        const auto read = [&](uint32_t px, uint32_t py) { return read_around(source, grid, px, py, z); };
        destination.write(average(x, y, read(x, y), read), x, y, z);
    }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (!direct_rows(source, destination)) {
            for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
            return;
        }
        const auto read = [&](uint32_t px, uint32_t py) { return row_texel(source, px, py, z); };
        const bool half_out = destination.format() == Format::RGBA16Float;
        for (uint32_t x = x_begin; x < x_end; ++x)
            detail::store_row_texel(destination.texel(x, y, z), average(x, y, read(x, y), read), half_out);
    }
};
TSLN_ROW_KERNEL(SaturationAverage);

}  // namespace
