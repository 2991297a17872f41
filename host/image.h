#pragma once

// An image in host memory, as the host hands it to a plug-in: rows run upwards from the bottom row at
// bounds.y1, each row_bytes long (tight, or padded after the pixels). Pixels are bytes, shorts or
// floats, with RGBA, RGB or Alpha components; integers stand for 0..1.
//
// Converting between components follows what the pictures mean: RGB gains an opaque alpha and RGBA
// loses its alpha; Alpha keeps the alpha of RGBA and is opaque from RGB; an Alpha image shown as
// colour is its value in every colour channel, opaque (a one-channel file is a grey picture).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "openfx/include/ofx.h"

namespace tamsolen::host {

// Half is a depth of files only: the host holds half images as floats.
enum class Depth { Byte, Short, Half, Float };
enum class Components { RGBA, RGB, Alpha };

// The most pixels the host puts in one image (a 16384 x 16384 picture): beyond, a file or a region
// of definition is taken for a mistake rather than exhaust the memory.
constexpr long long kMaxImagePixels = 1LL << 28;

struct PixelFormat {
    Depth depth = Depth::Float;
    Components components = Components::RGBA;
    bool operator==(const PixelFormat&) const = default;
};

int bytes_of(Depth depth);
int channels_of(Components components);
// The OFX names (kOfxBitDepthByte, kOfxImageComponentRGBA, ...), and back; nothing for a name the host
// does not hold images in (None, Half, a host's own components).
const char* ofx_name(Depth depth);
const char* ofx_name(Components components);
std::optional<Depth> depth_from_ofx(const std::string& name);
std::optional<Components> components_from_ofx(const std::string& name);

// Zeroed bytes that hold a picture. Large blocks come straight from the kernel, already zero (no
// pass of memset over a frame), on huge pages where the kernel offers them, so that a 4K frame is
// faulted in 2 MiB at a time rather than 4 KiB; small ones come from the heap. Copies are deep.
class Bytes {
  public:
    Bytes() = default;
    explicit Bytes(std::size_t size);
    Bytes(const Bytes& other);
    Bytes& operator=(const Bytes& other);
    Bytes(Bytes&& other) noexcept;
    Bytes& operator=(Bytes&& other) noexcept;
    ~Bytes();

    std::byte* data() { return data_; }
    const std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

  private:
    void release() noexcept;

    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;  // the whole mapping of a large block; null for the heap's
    std::size_t mapped_ = 0;
};

class Image {
  public:
    Image() = default;
    // Float RGBA; padding: extra bytes after each row's pixels.
    explicit Image(const OfxRectI& bounds, int padding = 0);
    Image(const OfxRectI& bounds, PixelFormat format, int padding = 0);

    const OfxRectI& bounds() const { return bounds_; }
    int width() const { return bounds_.x2 - bounds_.x1; }
    int height() const { return bounds_.y2 - bounds_.y1; }
    int row_bytes() const { return row_bytes_; }
    bool empty() const { return storage_.empty(); }
    std::size_t byte_size() const { return storage_.size(); }
    PixelFormat format() const { return format_; }
    int pixel_bytes() const { return bytes_of(format_.depth) * channels_of(format_.components); }

    // The pixel at bounds.x1, bounds.y1, whatever the format.
    void* bytes() { return storage_.data(); }
    const void* bytes() const { return storage_.data(); }
    // Pixel (x, y) in the image's own coordinates (bounds.x1 <= x < bounds.x2); null outside.
    void* address(int x, int y);
    const void* address(int x, int y) const;
    // The same for float images, as floats; null for other depths.
    float* data();
    const float* data() const;
    float* pixel(int x, int y);
    const float* pixel(int x, int y) const;

    // Any format, as RGBA floats the way converted() makes them (integers scaled to 0..1), and back
    // (rounded and clamped).
    std::array<float, 4> rgba(int x, int y) const;
    void set_rgba(int x, int y, const std::array<float, 4>& value);
    void fill(float r, float g, float b, float a);

    // The same pixels in another format, with tight rows.
    Image converted(PixelFormat format) const;

  private:
    OfxRectI bounds_{0, 0, 0, 0};
    PixelFormat format_;
    int row_bytes_ = 0;
    Bytes storage_;
};

}  // namespace tamsolen::host
