#pragma once

// Reading and writing images for tamsolen-render (through OpenCV). Images in files run top row
// first; host images run bottom row first, so both directions flip.

#include <expected>
#include <string>

#include "host/image.h"

namespace tamsolen::host {

// Any image OpenCV reads, as float RGBA (three-channel images get an opaque alpha; integer
// images are scaled to 0..1).
std::expected<Image, std::string> read_image(const std::string& path);

// PNG and JPEG are written with 8 bits, TIFF with 16, EXR as float RGBA and PFM as float RGB.
std::expected<void, std::string> write_image(const std::string& path, const Image& image);

}  // namespace tamsolen::host
