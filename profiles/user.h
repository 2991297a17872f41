#pragma once

#include <memory>
#include <string>

#include "foundation/user.h"
#include "profiles/camera_profile_storage.h"
#include "profiles/film_profile_storage.h"

namespace tamsolen::platform {

// The user's profile data: the user environment with the camera, film and print stores, and the
// places of the profile LUT files and the readers' caches inside the storage folder.
class User : public UserHolder {
  public:
    // Mask bit 8 opens the camera store read-only, bit 4 the film and print stores.
    User(const std::string& app_id, PermissionMask mask);
    ~User() override;

    // The relative forms begin with "/" and are what the profile records keep as local paths.
    virtual std::string get_camera_luts_dir(bool relative) const;
    virtual std::string get_camera_cache_dir() const;
    virtual std::string get_film_luts_dir(bool relative) const;
    virtual std::string get_film_cache_dir() const;
    virtual std::string get_print_luts_dir(bool relative) const;
    virtual std::string get_print_cache_dir() const;

    // Folder + "/" + decimal identifier hash + ".clut" or ".mlut".
    std::string get_camera_lut_path(const std::string& id, bool relative) const;
    std::string get_film_lut_path(const std::string& id, bool relative) const;
    std::string get_print_lut_path(const std::string& id, bool relative) const;

    const camera::ProfileStorage& get_camera_profile_storage() const { return *camera_store_; }
    camera::ProfileStorage& get_camera_profile_storage() { return *camera_store_; }
    const film::ProfileStorage& get_film_profile_storage() const { return *film_store_; }
    film::ProfileStorage& get_film_profile_storage() { return *film_store_; }
    const film::ProfileStorage& get_print_profile_storage() const { return *print_store_; }
    film::ProfileStorage& get_print_profile_storage() { return *print_store_; }

  private:
    std::string luts_dir(const char* kind, bool relative) const;

    std::shared_ptr<film::ProfileStorage> film_store_;
    std::shared_ptr<film::ProfileStorage> print_store_;
    std::shared_ptr<camera::ProfileStorage> camera_store_;
};

}  // namespace tamsolen::platform
