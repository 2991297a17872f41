#include "profiles/user.h"

#include "profiles/profile_info_protocol.h"

namespace tamsolen::platform {
namespace {

std::string lut_file_name(const std::string& id, const char* extension) {
    return "/" + std::to_string(network::ProfileInfoProtocol::get_hash(id)) + extension;
}

}  // namespace

User::User(const std::string& app_id, PermissionMask mask) : UserHolder(app_id, std::string(), mask) {
    const PermissionMask granted = get_permission_mask();
    camera_store_ =
        std::make_shared<camera::ProfileStorage>(get_storage_dir(), (granted & camera_store_read_only) != 0);
    film_store_ =
        std::make_shared<film::ProfileStorage>(get_storage_dir(), (granted & film_stores_read_only) != 0);
    print_store_ =
        std::make_shared<print::ProfileStorage>(get_storage_dir(), (granted & film_stores_read_only) != 0);
}

User::~User() {
    camera_store_.reset();
    print_store_.reset();
    film_store_.reset();
}

std::string User::luts_dir(const char* kind, bool relative) const {
    const std::string folder = std::string("/LUTs/") + kind;
    return relative ? folder : get_storage_dir() + folder;
}

std::string User::get_camera_luts_dir(bool relative) const {
    return luts_dir("camera", relative);
}
std::string User::get_film_luts_dir(bool relative) const {
    return luts_dir("film", relative);
}
std::string User::get_print_luts_dir(bool relative) const {
    return luts_dir("print", relative);
}
std::string User::get_camera_cache_dir() const {
    return get_storage_dir() + "/LUTs/camera/cache";
}
std::string User::get_film_cache_dir() const {
    return get_storage_dir() + "/LUTs/film/cache";
}
std::string User::get_print_cache_dir() const {
    return get_storage_dir() + "/LUTs/print/cache";
}

std::string User::get_camera_lut_path(const std::string& id, bool relative) const {
    return get_camera_luts_dir(relative) + lut_file_name(id, ".clut");
}
std::string User::get_film_lut_path(const std::string& id, bool relative) const {
    return get_film_luts_dir(relative) + lut_file_name(id, ".mlut");
}
std::string User::get_print_lut_path(const std::string& id, bool relative) const {
    return get_print_luts_dir(relative) + lut_file_name(id, ".mlut");
}

}  // namespace tamsolen::platform
