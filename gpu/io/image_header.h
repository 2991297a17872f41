#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tamsolen::image_header {

struct Size {
    uint64_t width = 0;
    uint64_t height = 0;
};

// The picture size an encoded image declares in its header, read without decoding anything:
// PNG, JPEG, BMP, TIFF, PNM (P1 to P6) and WebP. Empty for other formats and for headers that do
// not hold together; the decoder then judges the bytes itself.
std::optional<Size> probe(const uint8_t* bytes, size_t length);

}  // namespace tamsolen::image_header
