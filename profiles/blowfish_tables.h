#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamsolen::cipher {

// The published initial P-array (18 words) followed by S-boxes 0 to 3 (256 words each).
inline constexpr std::size_t blowfish_p_words = 18;
inline constexpr std::size_t blowfish_s_words = 256;
inline constexpr std::size_t blowfish_table_words = blowfish_p_words + 4 * blowfish_s_words;

extern const std::array<std::uint32_t, blowfish_table_words> blowfish_initial_table;

}  // namespace tamsolen::cipher
