/*
 * Turns the outcome of an access check and of folder creation into an Error that carries the path,
 * while fopen passes its result straight through.
 */
#include "foundation/access.h"

#include <unistd.h>

#include "foundation/file.h"

namespace tamsolen::platform {

namespace {

constexpr const char* file_access_message = "File %s could not be found or has no certain permissions";
constexpr const char* directory_access_message =
    "Directory %s could not be found or user has no certain permissions";
constexpr unsigned short private_folder_mode = 0700;

}  // namespace

Error access(const std::string& path, int mode) {
    // The leading :: selects the POSIX call; without it the name would find this function itself.
    if (::access(path.c_str(), mode) == 0) return Error::ok();
    return Error(CommonError::no_access, error_string(file_access_message, path.c_str()));
}

Error create_directories(const std::string& path) {
    // A folder that already exists also gives 0, so repeated calls succeed.
    if (file::mkdir_p(path.c_str(), private_folder_mode) == 0) return Error::ok();
    return Error(CommonError::no_access, error_string(directory_access_message, path.c_str()));
}

std::FILE* fopen(const std::string& path, const std::string& mode) {
    return std::fopen(path.c_str(), mode.c_str());
}

}  // namespace tamsolen::platform
