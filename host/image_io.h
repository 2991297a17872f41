#pragma once

// Reading and writing images for tamsolen-render (through OpenImageIO: EXR, DPX, TIFF, PNG, JPEG and
// the rest it knows). Files run top row first; host images run bottom row first, with y = 0 at the
// bottom of the file's display window, so a file whose pixels lie off its display window (an EXR data
// window) keeps its place.

#include <expected>
#include <optional>
#include <string>

#include "host/image.h"

namespace tamsolen::host {

struct ImageFile {
    // Bytes, shorts or floats as stored (half as floats); one channel is Alpha, two are grey and
    // alpha (read as RGBA), three RGB, four RGBA.
    Image image;
    Depth depth = Depth::Float;  // as stored, half included
    // The display window: the picture the pixels belong to, from (0, 0).
    int display_width = 0;
    int display_height = 0;
};

std::expected<ImageFile, std::string> read_image_file(const std::string& path);
// The pixels of read_image_file as float RGBA.
std::expected<Image, std::string> read_image(const std::string& path);

struct WriteOptions {
    // The depth to store: nothing keeps the image's own, each one the nearest the format holds
    // (PNG 8 or 16 bits, JPEG 8, EXR half or float, DPX 8 or 16).
    std::optional<Depth> depth;
    // The picture the pixels belong to; nothing = the image's own bounds.
    std::optional<OfxRectI> display;
    // How an EXR file is compressed (one of kExrCompressions); nothing = kDefaultExrCompression.
    std::optional<std::string> compression;
};

// The compressions an EXR file may be written with, and the one used unless another is asked for:
// a fast one, so that writing a frame takes no longer than rendering it.
inline constexpr const char* kExrCompressions[] = {"none",  "rle", "zips", "zip",  "piz",
                                                   "pxr24", "b44", "b44a", "dwaa", "dwab"};
inline constexpr const char* kDefaultExrCompression = "zips";
bool is_exr_compression(const std::string& name);

std::expected<void, std::string> write_image(const std::string& path, const Image& image,
                                             const WriteOptions& options = {});

// The depth a file of this name can hold nearest to `wanted`.
Depth storable_depth(const std::string& path, Depth wanted);

}  // namespace tamsolen::host
