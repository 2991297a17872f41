#pragma once

#include <cstdint>
#include <vector>

namespace tamsolen::cipher {

// Build settings (profiles/CMakeLists.txt): the CBC initialisation vector shared by every LUT
// payload and reader-cache file, and the key of the cache files of a reader that was given no key.
const std::vector<std::uint8_t>& initialisation_vector();
const std::vector<std::uint8_t>& fallback_key();

}  // namespace tamsolen::cipher
