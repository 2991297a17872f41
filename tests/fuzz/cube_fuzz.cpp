// Cube text LUTs: whatever the text, the reader ends with a table of size³ entries or a tamsolen::Error.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/error.h"
#include "fuzz_support.h"
#include "gpu/lut/cube.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    tamsolen::CubeParser parser;
    try {
        in >> parser;
    } catch (const tamsolen::Error&) {
        return 0;
    }
    const std::size_t n = parser.lut_size;
    if (n < tamsolen::CubeParser::min_lut_size || n > tamsolen::CubeParser::max_lut_size)
        tamsolen::fuzz::contradiction("a table was read with a size outside the sizes a table may declare");
    if (parser.data.size() != n * n * n * 4) tamsolen::fuzz::contradiction("a table was read without size³ entries");
    return 0;
}
