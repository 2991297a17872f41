#pragma once

#include <string>

namespace tamsolen::url {

// Percent-encoding: letters, digits and "-_.~" stay, every other byte becomes %XX (upper case).
std::string encode(const std::string& text);

// The value of one hex digit; other characters go through the same arithmetic (lower-case code - 87).
char from_hex(char c);

// Percent-decoding: "+" is a space, "%XY" a byte; a "%" without two characters after it is dropped.
std::string decode(const std::string& text);

}  // namespace tamsolen::url
