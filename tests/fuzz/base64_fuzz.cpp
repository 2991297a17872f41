// Base64: decoding is lenient and never fails; what it gives encodes and decodes back to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);
    std::vector<std::uint8_t> decoded;
    base64::decode(input, decoded);

    const std::string text(input.begin(), input.end());
    std::string decoded_text;
    base64::decode(text, decoded_text);
    if (std::vector<std::uint8_t>(decoded_text.begin(), decoded_text.end()) != decoded)
        tamsolen::fuzz::contradiction("text and byte decoding differ");

    // The input as bytes to encode, on lines of every length the writers use.
    for (const int line_size : {0, 4, 76}) {
        std::vector<std::uint8_t> encoded, again;
        base64::encode(input, encoded, line_size);
        base64::decode(encoded, again);
        if (again != input) tamsolen::fuzz::contradiction("encoded bytes do not decode back");
    }
    return 0;
}
