#pragma once

#include <string>

namespace tamsolen::platform::posix {

// "/a/b//" gives "/a/b"; the root stays "/".
inline std::string without_trailing_separators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace tamsolen::platform::posix
