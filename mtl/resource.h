#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mtl/object.h"
#include "mtl/types.h"

namespace tamsolen::mtl {

class Device;

// Failure report of library and pipeline creation (Metal's NSError).
class Error final : public Object {
  public:
    Error(long code, std::string description) : code_(code), description_(std::move(description)) {}
    long code() const { return code_; }
    const std::string& localizedDescription() const { return description_; }

  private:
    long code_;
    std::string description_;
};

// Copies `length` bytes between blocks that do not overlap; a frame-sized block is spread over the
// cores, as one core alone cannot fill the memory bandwidth.
void copy_bytes(void* to, const void* from, size_t length);

// Host memory that stands for device memory. Freed blocks go back to a bounded pool keyed by size.
class Storage {
  public:
    Storage() = default;
    ~Storage();
    // False when the host has no memory for it.
    bool allocate(size_t length);
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    std::byte* data() const { return data_; }
    size_t length() const { return length_; }

  private:
    std::byte* data_ = nullptr;
    size_t length_ = 0;
};

// Memory of one texture or buffer: storage in host memory with a storage mode. The device's budget
// accounts for it from creation to destruction.
class ResourceMemory {
  public:
    ResourceMemory(Device* device, StorageMode mode, CPUCacheMode cache, size_t length);
    ~ResourceMemory();
    ResourceMemory(const ResourceMemory&) = delete;
    ResourceMemory& operator=(const ResourceMemory&) = delete;

    Device* device() const { return device_; }
    StorageMode storageMode() const { return storage_mode_; }
    CPUCacheMode cpuCacheMode() const { return cpu_cache_mode_; }
    ResourceOptions resourceOptions() const {
        return (static_cast<uint32_t>(storage_mode_) << ResourceStorageModeShift) |
               static_cast<uint32_t>(cpu_cache_mode_);
    }
    bool host_visible() const { return storage_mode_ != StorageMode::Private; }
    // False when the device refused the allocation (budget) or the host had no memory.
    bool valid() const { return storage_.data() != nullptr; }
    // The bytes as the device sees them, whatever the storage mode; for blits and dispatches only.
    std::byte* data() const { return storage_.data(); }

  private:
    Device* device_;
    StorageMode storage_mode_;
    CPUCacheMode cpu_cache_mode_;
    bool charged_ = false;
    Storage storage_;
};

class TextureDescriptor {
  public:
    PixelFormat pixelFormat() const { return pixel_format_; }
    TextureType textureType() const { return texture_type_; }
    size_t width() const { return width_; }
    size_t height() const { return height_; }
    size_t depth() const { return depth_; }
    size_t arrayLength() const { return array_length_; }
    size_t mipmapLevelCount() const { return mipmap_level_count_; }
    StorageMode storageMode() const { return storage_mode_; }
    CPUCacheMode cpuCacheMode() const { return cpu_cache_mode_; }
    ResourceOptions resourceOptions() const {
        return (static_cast<uint32_t>(storage_mode_) << ResourceStorageModeShift) |
               static_cast<uint32_t>(cpu_cache_mode_);
    }
    TextureUsage usage() const { return usage_; }
    bool allowGPUOptimizedContents() const { return allow_gpu_optimized_contents_; }

    void setPixelFormat(PixelFormat v) { pixel_format_ = v; }
    void setTextureType(TextureType v) { texture_type_ = v; }
    void setWidth(size_t v) { width_ = v; }
    void setHeight(size_t v) { height_ = v; }
    void setDepth(size_t v) { depth_ = v; }
    void setArrayLength(size_t v) { array_length_ = v; }
    void setMipmapLevelCount(size_t v) { mipmap_level_count_ = v; }
    void setStorageMode(StorageMode v) { storage_mode_ = v; }
    void setCpuCacheMode(CPUCacheMode v) { cpu_cache_mode_ = v; }
    void setResourceOptions(ResourceOptions v) {
        storage_mode_ = storage_mode_of(v);
        cpu_cache_mode_ = cpu_cache_mode_of(v);
    }
    void setUsage(TextureUsage v) { usage_ = v; }
    void setAllowGPUOptimizedContents(bool v) { allow_gpu_optimized_contents_ = v; }

  private:
    PixelFormat pixel_format_ = PixelFormat::Invalid;
    TextureType texture_type_ = TextureType::Type2D;
    size_t width_ = 1, height_ = 1, depth_ = 1, array_length_ = 1, mipmap_level_count_ = 1;
    StorageMode storage_mode_ = StorageMode::Managed;
    CPUCacheMode cpu_cache_mode_ = CPUCacheMode::DefaultCache;
    TextureUsage usage_ = TextureUsageShaderRead;
    bool allow_gpu_optimized_contents_ = true;
};

// Texels are kept in their real pixel format, tightly packed: row after row, slice after slice.
class Texture final : public CountedObject<ObjectKind::texture> {
  public:
    TextureType textureType() const { return type_; }
    PixelFormat pixelFormat() const { return format_; }
    size_t width() const { return width_; }
    size_t height() const { return height_; }
    size_t depth() const { return depth_; }
    size_t arrayLength() const { return 1; }
    size_t mipmapLevelCount() const { return 1; }
    TextureUsage usage() const { return usage_; }
    StorageMode storageMode() const { return memory_.storageMode(); }
    Device* device() const { return memory_.device(); }

    // Host writes and reads; refused (ValidationError) for private storage and out-of-range regions.
    void replaceRegion(const Region& region, size_t level, size_t slice, const void* bytes,
                       size_t bytesPerRow, size_t bytesPerImage);
    void replaceRegion(const Region& region, size_t level, const void* bytes, size_t bytesPerRow);
    void getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, size_t level,
                  size_t slice) const;
    void getBytes(void* bytes, size_t bytesPerRow, const Region& region, size_t level) const;

    // Device-side layout, for blits and dispatches.
    std::byte* device_storage() const { return memory_.data(); }
    size_t bytes_per_pixel() const { return bytes_per_pixel_; }
    size_t bytes_per_row() const { return bytes_per_pixel_ * width_; }
    size_t bytes_per_image() const { return bytes_per_row() * height_; }
    // Throws ValidationError unless the region lies inside the texture at level 0, slice 0.
    void check_region(const Region& region, size_t level, size_t slice, const char* operation) const;

  private:
    friend class Device;
    Texture(Device* device, const TextureDescriptor& descriptor);

    TextureType type_;
    PixelFormat format_;
    size_t width_, height_, depth_;
    size_t bytes_per_pixel_;
    TextureUsage usage_;
    ResourceMemory memory_;
};

// Not Metal's own: the texels of a 2D texture of RGBA32Float or RGBA16Float from, or into, the host's
// rows of RGBA 32-bit floats, `row_bytes` apart from `rows` on (negative for rows that run upwards),
// `width` × `height` texels from the origin; halves are converted on the way, in one pass, and a
// frame's rows are spread over the cores. Refused (ValidationError) for another format or type,
// private storage, or a region outside the texture.
void write_float_rows(Texture& texture, const void* rows, ptrdiff_t row_bytes, size_t width, size_t height);
void read_float_rows(const Texture& texture, void* rows, ptrdiff_t row_bytes, size_t width, size_t height);

class Buffer final : public CountedObject<ObjectKind::buffer> {
  public:
    size_t length() const { return length_; }
    // The host's view of the bytes: null for private storage, which the host cannot touch.
    void* contents() const { return memory_.host_visible() ? memory_.data() : nullptr; }
    StorageMode storageMode() const { return memory_.storageMode(); }
    ResourceOptions resourceOptions() const { return memory_.resourceOptions(); }
    Device* device() const { return memory_.device(); }
    // Managed storage is host memory already; kept for callers written against Metal.
    void didModifyRange(size_t, size_t) {}

    std::byte* device_storage() const { return memory_.data(); }

  private:
    friend class Device;
    Buffer(Device* device, size_t length, ResourceOptions options);

    size_t length_;
    ResourceMemory memory_;
};

}  // namespace tamsolen::mtl
