#include "foundation/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>

namespace tamsolen::file {

namespace {

// The longest path the system takes, with its terminator.
constexpr std::size_t max_path_buffer = PATH_MAX;

enum class PathKind { missing, folder, other };

PathKind kind_of(const char* path) {
    struct stat info;
    if (::stat(path, &info) != 0) return PathKind::missing;
    return S_ISDIR(info.st_mode) ? PathKind::folder : PathKind::other;
}

// Makes one folder level. Another process may make the same folder between our stat and mkdir;
// the folder then exists, which is what the caller wants.
bool make_level(const char* path, unsigned short mode) {
    switch (kind_of(path)) {
        case PathKind::folder:
            return true;
        case PathKind::other:
            return false;
        case PathKind::missing:
            if (::mkdir(path, mode) == 0) return true;
            return errno == EEXIST && kind_of(path) == PathKind::folder;
    }
    return false;
}

}  // namespace

std::string last_component(const std::string& path) {
    const auto it = std::find_if(path.rbegin(), path.rend(), pathSeparator);
    return std::string(it.base(), path.end());
}

std::string deleting_extension(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

bool copy_file(const char* source, const char* destination) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    // A source that opens but cannot be read (a folder, an I/O error) fails here, before the
    // destination is truncated.
    const bool empty = in.peek() == std::ifstream::traits_type::eof();
    if (in.bad()) return false;
    in.clear();

    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    if (!empty) out << in.rdbuf();
    // Closing flushes; a full disk shows up only there.
    out.close();
    return !out.fail() && !in.bad();
}

int mkdir_p(const char* path, unsigned short mode) {
    const std::size_t length = ::strnlen(path, max_path_buffer);
    if (length == 0 || length >= max_path_buffer) return -1;

    std::string buffer(path, length);
    if (buffer.back() == '/') buffer.pop_back();
    if (buffer.empty()) return -1;

    if (kind_of(buffer.c_str()) == PathKind::folder) return 0;

    // From the second character on, so that a leading "/" is never cut.
    for (std::size_t i = 1; i < buffer.size(); ++i) {
        if (buffer[i] != '/') continue;
        buffer[i] = '\0';
        const bool made = make_level(buffer.c_str(), mode);
        buffer[i] = '/';
        if (!made) return -1;
    }
    return make_level(buffer.c_str(), mode) ? 0 : -1;
}

}  // namespace tamsolen::file
