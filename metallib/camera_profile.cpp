// The camera profile: every pixel looked up in the profile's 3D LUT, trilinearly. The LUT's domain
// is [0, 1] on each axis; colours outside it take the nearest edge of the table, values that are
// not finite its first entry. Alpha passes unchanged.
#include "metallib/arguments/camera_profile.h"

#include "metallib/colour.h"
#include "metallib/lut.h"

using namespace tsln::kl;

namespace {

struct CameraProfile : colour::PerPixel<CameraProfile> {
    using Args = args::CameraProfile;
    Texture source, destination, lut;
    // The table's entries are read straight from its texels: eight of them per pixel.
    bool float_lut;

    explicit CameraProfile(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          lut(a.texture(Args::profile_lut)),
          float_lut(colour::is_float_format(lut.format())) {}
    Extent extent() const { return destination.extent(); }

    // Hardware: the table's halves may be converted by the processor (in the row form).
    template <bool Hardware>
    float3 map(const float3& c) const {
        if (!float_lut) return lut::lookup_3d(lut, c);
        const Format format = lut.format();
        return lut::trilinear(
            [&](uint32_t r, uint32_t g, uint32_t b) {
                return colour::load_float_texel<Hardware>(format, lut.texel(r, g, b)).xyz();
            },
            c, lut.get_width(), lut.get_height(), lut.get_depth());
    }
};
TSLN_ROW_KERNEL(CameraProfile);

}  // namespace
