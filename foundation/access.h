#pragma once

#include <cstdio>
#include <string>

#include "foundation/error.h"

namespace tamsolen::platform {

// POSIX access(path, mode); 505 with the path in the message when it fails.
Error access(const std::string& path, int mode);

// Makes the folder and its missing parents with mode 0700; 505 with the path when that fails.
Error create_directories(const std::string& path);

// The C library's fopen; null on failure.
std::FILE* fopen(const std::string& path, const std::string& mode);

}  // namespace tamsolen::platform
