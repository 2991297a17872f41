#include "profiles/cipher_settings.h"

#include <string_view>

namespace tamsolen::cipher {
namespace {

// The settings arrive as hexadecimal text; CMake has already checked their form and length.
std::vector<std::uint8_t> bytes_from_hex(std::string_view hex) {
    auto nibble = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
        return static_cast<std::uint8_t>(c - 'A' + 10);
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return bytes;
}

}  // namespace

const std::vector<std::uint8_t>& initialisation_vector() {
    static const std::vector<std::uint8_t> value = bytes_from_hex(TAMSOLEN_LUT_CIPHER_IV);
    return value;
}

const std::vector<std::uint8_t>& fallback_key() {
    static const std::vector<std::uint8_t> value = bytes_from_hex(TAMSOLEN_LUT_FALLBACK_KEY);
    return value;
}

}  // namespace tamsolen::cipher
