/*
 * Converts text to and from percent-encoded form one byte at a time, so a multi-byte UTF-8
 * character becomes several escapes. encode writes a space as %20 and a plus as %2B, while decode
 * reads a bare plus as a space. Decoding what encode wrote therefore gives the original text back.
 */
#include "foundation/url.h"

namespace tamsolen::url {

namespace {

constexpr const char* upper_hex_digits = "0123456789ABCDEF";

// ASCII classes by hand: the host may have switched the C locale.
bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool is_upper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}

bool is_unreserved(unsigned char c) {
    return is_digit(c) || is_upper(c) || is_lower(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string encode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so that a byte of 0x80 or more gives a digit index of 8 to 15 after the shift,
        // not a negative one.
        const auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += upper_hex_digits[c >> 4];
            out += upper_hex_digits[c & 0x0F];
        }
    }
    return out;
}

char from_hex(char c) {
    const auto u = static_cast<unsigned char>(c);
    const int lower = is_upper(u) ? u + ('a' - 'A') : u;
    // 87 is the code of 'a' minus 10: 'F' is lowered to 102 and gives 15.
    const int value = is_digit(u) ? u - '0' : lower - 87;
    return static_cast<char>(value);
}

std::string decode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // With "%4" at the end of the text the percent sign is dropped, and the next pass
            // copies the 4 as plain text.
            const bool has_two = i + 2 < text.size() && text[i + 1] != '\0' && text[i + 2] != '\0';
            if (has_two) {
                const unsigned high = static_cast<unsigned char>(from_hex(text[i + 1]));
                const unsigned low = static_cast<unsigned char>(from_hex(text[i + 2]));
                // For %2F, high is 2 and low is 15, which gives 47, the code of the slash.
                const unsigned byte = (high << 4) | low;
                out += static_cast<char>(byte & 0xFF);
                i += 2;
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tamsolen::url
