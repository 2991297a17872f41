/*
 * Turns a profile reader's image into a 3D LUT and tells the cache template how to construct a
 * profile. CameraProfileLoad::make() gives an object that has no LUT yet; load() then fills it in.
 */
#include "processing/passes/camera_profile_cache.h"

#include "processing/passes/profile_lut_cache_impl.h"
#include "profiles/camera_lut_xmp.h"

namespace tamsolen {

CameraProfile::CameraProfile(const void* command_queue, const _TSLN_StreamSpace_& space,
                             TSLN_TransformDirection direction, bool wait_completed,
                             const std::string& library_path)
    : Command(command_queue, wait_completed),
      space(space),
      direction(direction),
      library_path(library_path) {}

CameraProfile::~CameraProfile() = default;

Error CameraProfile::load(const CameraLutXmp& reader) {
    CLutSquareInput input(get_command_queue());
    // Leaving here, before lut is assigned, is what keeps an earlier LUT in place when the image
    // cannot be decoded.
    if (Error error = input.load_from_image(reader.get_clut())) return error;
    // The table in 32-bit floats: the image's 16-bit levels reach the picture as they are, and an
    // identity profile gives the picture back within a 16-bit step.
    lut = std::make_shared<CLutTransform>(get_command_queue(), input, CLut::lut3d, 0, space, direction,
                                          Command::WAIT_UNTIL_COMPLETED, library_path,
                                          TextureDesc::rgba32float);
    return Error::ok();
}

std::shared_ptr<CameraProfile> CameraProfileLoad::make(const void* command_queue,
                                                       const _TSLN_StreamSpace_& space,
                                                       TSLN_TransformDirection direction,
                                                       const std::string& library_path) {
    return std::make_shared<CameraProfile>(command_queue, space, direction, Command::WAIT_UNTIL_COMPLETED,
                                           library_path);
}

// Pairs with the extern template declaration in the header: files that include it rely on this
// instantiation, so without this line their uses of the cache's members may fail to link.
template class ProfileLutCache<CameraProfileLoad>;

}  // namespace tamsolen
