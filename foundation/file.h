#pragma once

#include <string>

namespace tamsolen::file {

// The only path separator is "/"; a backslash is an ordinary character.
struct PathSeparator {
    bool operator()(char c) const { return c == '/'; }
};
inline constexpr PathSeparator pathSeparator{};

// The characters after the last "/": the whole path when it has none, empty when it ends with "/".
std::string last_component(const std::string& path);

// The characters before the last "." of the whole string (the search does not stop at "/").
std::string deleting_extension(const std::string& path);

// Copies the bytes of source into destination (created or truncated). The destination is not touched
// when the source cannot be opened or read. True when every byte was written and flushed.
bool copy_file(const char* source, const char* destination);

// Makes the folder and every missing parent with the given mode. 0 when the folder exists
// afterwards, -1 otherwise; paths of PATH_MAX characters or more are refused.
int mkdir_p(const char* path, unsigned short mode);

}  // namespace tamsolen::file
