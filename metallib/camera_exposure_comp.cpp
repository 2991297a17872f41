// Camera exposure compensation: the picture scaled by 2^ev, in scene-linear light.
#include "metallib/arguments/camera_exposure_comp.h"

#include "metallib/colour.h"

using namespace tsln::kl;

namespace {

struct CameraExposureComp : colour::PerPixel<CameraExposureComp> {
    using Args = args::CameraExposureComp;
    Texture source, destination;
    float gain;
    // Initialised from `gain`, `source` and `destination`, so it must stay declared after them.
    bool nothing_to_do;
    explicit CameraExposureComp(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          gain(std::exp2(a.value(Args::exposure))),
          nothing_to_do(gain == 1.0f && colour::same_texture(source, destination)) {}
    // An exposure of 0 gives a gain of 1; in place that leaves an empty extent, while a separate
    // destination still gets its full extent, as it needs the copy.
    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }
    float3 map(const float3& c) const { return c * gain; }
};
TSLN_ROW_KERNEL(CameraExposureComp);

}  // namespace
