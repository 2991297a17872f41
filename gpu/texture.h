#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "gpu/memory.h"

namespace tamsolen {

class TextureHolder;

struct TextureDesc {
    enum PixelFormat : int32_t {
        rgba16float = 0,
        rgba32float = 1,
        rgba8uint = 2,
        rgba16uint = 3,
        rgba32uint = 4,
        // Eight bits a channel read as 0..1 without a transfer curve: images kept at their own
        // precision.
        rgba8unorm = 5,
    };
    enum Type : int32_t {
        i1d = 0,
        i2d = 1,
        i3d = 2,
    };

    size_t width = 0;
    size_t height = 0;
    size_t depth = 1;
    size_t channels = 4;
    PixelFormat pixel_format = rgba32float;
    Type type = i2d;
    MemoryDesc::MemFlags mem_flags = MemoryDesc::read_write;
    std::string label;  // free text, never compared or hashed

    // A cache key, not an identity: distinct descriptions may share it.
    uint64_t get_hash() const;
    std::shared_ptr<TextureHolder> make(const void* command_queue, const float* data = nullptr) const;
};

bool operator==(const TextureDesc& a, const TextureDesc& b);
bool operator!=(const TextureDesc& a, const TextureDesc& b);

// Bytes of one component: 2 for the 16-bit formats, 1 for the 8-bit ones, else 4.
size_t bytes_per_component(TextureDesc::PixelFormat format);

// The largest texture a device accepts, per axis.
struct TextureInfo {
    size_t width = 0;
    size_t height = 0;
    size_t depth = 0;
};

namespace texture {
// The one exception type texture creation throws: size limit, allocation, unsupported type or format.
class memory_exception : public std::exception {
  public:
    explicit memory_exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};
}  // namespace texture

class TextureHolder : public std::enable_shared_from_this<TextureHolder> {
  public:
    virtual ~TextureHolder() = default;
    virtual const void* get_memory() const = 0;
    virtual void* get_memory() = 0;
    // The raw texel bytes as floats' storage: get_length()/4 elements.
    virtual Error get_contents(std::vector<float>& buffer) const = 0;
    virtual Error get_contents(void* buffer, size_t length) const = 0;
    virtual Error copy_to_device(void* native_buffer) const = 0;
    virtual size_t get_width() const = 0;
    virtual size_t get_height() const = 0;
    virtual size_t get_depth() const = 0;
    virtual size_t get_channels() const = 0;
    virtual size_t get_length() const = 0;
    virtual TextureDesc::PixelFormat get_pixel_format() const = 0;
    virtual TextureDesc::Type get_type() const = 0;
    virtual TextureDesc get_desc() const = 0;
    // A 2D texture of 32- or 16-bit RGBA floats from, or into, the host's rows of RGBA 32-bit floats,
    // `row_bytes` apart from `rows` on (negative for rows that run upwards), in one pass: the whole
    // texture on write, `width` × `height` texels from the origin on read. Halves are converted on the
    // way. A holder without host access to its texels says not_supported, and the caller takes
    // another road.
    virtual Error set_float_rows(const void* rows, ptrdiff_t row_bytes);
    virtual Error get_float_rows(void* rows, ptrdiff_t row_bytes, size_t width, size_t height) const;

    // Never null: failures throw texture::memory_exception. The upload has completed on return.
    static std::shared_ptr<TextureHolder> Make(const void* command_queue, const TextureDesc& desc,
                                               const float* data = nullptr, bool is_device_buffer = false);
    // Wraps a native texture, which the holder retains.
    static std::shared_ptr<TextureHolder> Make(const void* command_queue, const void* native_texture);
};

}  // namespace tamsolen
