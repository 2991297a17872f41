// Identity colour LUTs and the conversion of a LUT from one kind and size to another.
#include "metallib/arguments/clut.h"

#include "metallib/kernel.h"
#include "metallib/lut.h"

using namespace tsln::kl;

namespace {

// Fills a 1D table with its identity. The position along x is the only input, and the one value it
// yields goes to red, green and blue alike, so the table describes a grey ramp with alpha 1.
struct Make1DLut {
    using Args = args::Make1DLut;
    Texture lut;
    float2 scale_offset;
    explicit Make1DLut(const Arguments& a)
        : lut(a.texture(Args::lut)), scale_offset(a.value(Args::scale_offset)) {}
    Extent extent() const { return lut.extent(); }
    void operator()(uint32_t x, uint32_t, uint32_t) const {
        const float v = lut::identity_value(x, lut.get_width(), scale_offset);
        lut.write({v, v, v, 1.0f}, x);
    }
};
TSLN_KERNEL(Make1DLut);

// Fills a square-tiled picture of a 3D identity table: red runs along x inside a tile, green along
// y, and blue steps from tile to tile, left to right and then row by row.
struct Make2DLut {
    using Args = args::Make2DLut;
    Texture lut;
    float2 scale_offset;
    uint32_t tiles;
    // A tile count of 0 is raised to 1, since n would otherwise be 0 and the divisions and
    // remainders by it undefined.
    explicit Make2DLut(const Arguments& a)
        : lut(a.texture(Args::lut)),
          scale_offset(a.value(Args::scale_offset)),
          tiles(std::max(a.value(Args::tiles), 1u)) {}
    Extent extent() const { return lut.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t) const {
        const uint32_t n = tiles * tiles;
        // With tiles = 8, n is 64 and the full layout is 512 × 512. Texel (130, 70) gives r = 2, g
        // = 6 and b = 1 · 8 + 2 = 10; the last texel gives 63 for all three.
        const uint32_t r = x % n, g = y % n, b = (y / n) * tiles + x / n;
        lut.write({lut::identity_value(r, n, scale_offset), lut::identity_value(g, n, scale_offset),
                   lut::identity_value(b, n, scale_offset), 1.0f},
                  x, y);
    }
};
TSLN_KERNEL(Make2DLut);

struct Make3DLut {
    using Args = args::Make3DLut;
    Texture lut;
    float2 scale_offset;
    explicit Make3DLut(const Arguments& a)
        : lut(a.texture(Args::lut)), scale_offset(a.value(Args::scale_offset)) {}
    Extent extent() const { return lut.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        // Each axis is scaled by its own size, so the table need not be a cube.
        lut.write({lut::identity_value(x, lut.get_width(), scale_offset),
                   lut::identity_value(y, lut.get_height(), scale_offset),
                   lut::identity_value(z, lut.get_depth(), scale_offset), 1.0f},
                  x, y, z);
    }
};
TSLN_KERNEL(Make3DLut);

enum class Kind { lut1d, lut2d, lut3d };

// Every conversion has the same body: the target's identity entry names the colour, the source
// LUT gives its value, and the entry is overwritten with it. Only the source kind matters.
template <Kind Source>
struct ConvertLut {
    using Args = args::ConvertLut;
    Texture identity, target, source;
    explicit ConvertLut(const Arguments& a)
        : identity(a.texture(Args::identity)),
          target(a.texture(Args::target)),
          source(a.texture(Args::source)) {}
    Extent extent() const { return target.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        // Read at the target's own coordinates, so the identity must have the target's layout and
        // size.
        const float4 entry = identity.read(x, y, z);
        const float3 c = entry.xyz();
        float3 v;
        if constexpr (Source == Kind::lut1d)
            v = lut::lookup_1d(source, c);
        else if constexpr (Source == Kind::lut2d)
            v = lut::lookup_square(source, c);
        else
            v = lut::lookup_3d(source, c);
        // Alpha comes from the identity entry, not from the source LUT.
        target.write({v.x, v.y, v.z, entry.w}, x, y, z);
    }
};
using From1D = ConvertLut<Kind::lut1d>;
using From2D = ConvertLut<Kind::lut2d>;
using From3D = ConvertLut<Kind::lut3d>;
// The target kind in a name selects no code: the identity texture bound with the target carries
// its layout, so three instantiations serve all nine names.
TSLN_KERNEL_AS(From1D, "kernel_resample1DLut_to_1DLut");
TSLN_KERNEL_AS(From1D, "kernel_convert1DLut_to_2DLut");
TSLN_KERNEL_AS(From1D, "kernel_convert1DLut_to_3DLut");
TSLN_KERNEL_AS(From2D, "kernel_convert2DLut_to_1DLut");
TSLN_KERNEL_AS(From2D, "kernel_resample2DLut_to_2DLut");
TSLN_KERNEL_AS(From2D, "kernel_convert2DLut_to_3DLut");
TSLN_KERNEL_AS(From3D, "kernel_convert3DLut_to_1DLut");
TSLN_KERNEL_AS(From3D, "kernel_convert3DLut_to_2DLut");
TSLN_KERNEL_AS(From3D, "kernel_resample3DLut_to_3DLut");

}  // namespace
