#pragma once

// The camera profiles' LUTs, each read from its ".clut" file, decoded and converted into a 3D LUT
// texture once, and kept in a process-wide cache that every later frame only looks up (how the
// cache keeps them: profile_lut_cache.h).

#include <memory>
#include <string>

#include "foundation/error.h"
#include "gpu/colour/stream_space.h"
#include "gpu/command.h"
#include "gpu/lut/clut.h"
#include "processing/passes/profile_lut_cache.h"

namespace tamsolen {

class CameraLutXmp;

// One camera profile's LUT, built on one command queue.
class CameraProfile : public Command {
  public:
    // The LUT is converted with the kernels of `library_path` (empty: the installed library).
    CameraProfile(const void* command_queue, const _TSLN_StreamSpace_& space,
                  TSLN_TransformDirection direction, bool wait_completed,
                  const std::string& library_path = "");
    ~CameraProfile() override;

    // Empty before a load has succeeded.
    const std::shared_ptr<CLut>& get() const { return lut; }
    const _TSLN_StreamSpace_& get_space() const { return space; }
    TSLN_TransformDirection get_direction() const { return direction; }

    // Decodes the reader's LUT image and converts it into a 3D LUT of the image's size, waiting for
    // the conversion. A LUT image that does not decode leaves the LUT as it was.
    Error load(const CameraLutXmp& reader);

  private:
    _TSLN_StreamSpace_ space;
    TSLN_TransformDirection direction;
    std::shared_ptr<CLut> lut;
    std::string library_path;
};

// How the camera cache loads a profile (see profile_lut_cache.h).
struct CameraProfileLoad {
    using Profile = CameraProfile;
    using Reader = CameraLutXmp;
    static constexpr const char* error_format = " **********  Camera Profile Cache error: %s";
    static std::shared_ptr<CameraProfile> make(const void* command_queue, const _TSLN_StreamSpace_& space,
                                               TSLN_TransformDirection direction,
                                               const std::string& library_path);
    static void opened(const CameraLutXmp&, const std::string&, const std::string&) {}
};

extern template class ProfileLutCache<CameraProfileLoad>;

class camera_profile_cache : public ProfileLutCache<CameraProfileLoad> {};

}  // namespace tamsolen
