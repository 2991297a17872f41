#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <vector>

namespace tamsolen {

// A 3D colour table read from Cube text. The caller presets channels and the domain.
struct CubeParser {
    // The sizes a Cube table may declare.
    static constexpr size_t min_lut_size = 2;
    static constexpr size_t max_lut_size = 256;

    std::vector<float> data;  // R, G, B, 1 per entry, in file order
    size_t lut_size = 0;
    size_t channels = 4;
    std::array<float, 3> domain_min{0.0f, 0.0f, 0.0f};
    std::array<float, 3> domain_max{1.0f, 1.0f, 1.0f};
};

namespace cube {
// A table without a size, or of size 0.
inline constexpr const char* kNoSize = "3D lut has 0 size...";
}  // namespace cube

// Reads Cube text, whatever the process locale: keywords in any case, "#" comments, one entry of
// three numbers per line. Throws tamsolen::Error on the first line it cannot take, on a missing
// size and on a table whose entry count is not size³; `parser` then holds what was read so far.
std::istream& operator>>(std::istream& stream, CubeParser& parser);

}  // namespace tamsolen
