#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Base64 with the standard alphabet and "=" padding; decoding is lenient.
namespace base64 {

inline constexpr char cb64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by byte - 43 ("+" to "z"): the 6-bit value + 62 for a byte of the alphabet, "$" otherwise.
inline constexpr std::array<char, 80> cd64 = [] {
    std::array<char, 80> table{};
    table.fill('$');
    for (int value = 0; value < 64; ++value) table[cb64[value] - '+'] = static_cast<char>(value + 62);
    return table;
}();

// One group: len (1 to 3) real input bytes give four characters, "=" for the missing ones.
void encodeblock(const unsigned char in[3], unsigned char out[4], int len);
// Four 6-bit values give three bytes.
void decodeblock(const unsigned char in[4], unsigned char out[3]);

// Writes CR LF after every line_size / 4 groups and after the group that ends exactly at the end of
// the input.
void encode(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output, int line_size);
// Skips every byte outside the alphabet ("=", blanks and line breaks included) and accepts missing
// padding; never fails.
void decode(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output);

void encode(const std::string& input, std::string& output, int line_size);
void decode(const std::string& input, std::string& output);

}  // namespace base64
