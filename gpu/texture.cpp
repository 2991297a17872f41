/*
 * Creates textures and buffers through the Metal holders and supplies the value operations of
 * texture descriptions: key, comparison and component size. Texture creation passes through one
 * helper that logs a failure and lets it out as texture::memory_exception, while buffer creation
 * lets exceptions through as they are. The make methods of the descriptions lead into the static
 * Make functions, which end in a constructor of metal::TextureHolder or metal::MemoryHolder.
 */
#include "gpu/texture.h"

#include "foundation/log.h"
#include "gpu/metal/memory_holder.h"
#include "gpu/metal/texture_holder.h"

namespace tamsolen {

namespace {
constexpr const char* kTextureAllocationError = "Texture GPU memory allocation error";

// Every failure of texture creation leaves as memory_exception.
template <class Create>
std::shared_ptr<TextureHolder> make_texture_holder(Create&& create) {
    // memory_exception derives from std::exception and not from std::runtime_error, so without a
    // handler of its own it would fall to the last one and lose its text. Exceptions such as
    // std::bad_alloc do end there and get the fixed message.
    try {
        return create();
    } catch (const texture::memory_exception& e) {
        log::error(true, "TextureHolder::Make: memory error: %s", e.what());
        throw;
    } catch (const std::runtime_error& e) {
        log::error(true, "TextureHolder::Make: %s", e.what());
        throw texture::memory_exception(e.what());
    } catch (...) {
        log::error(true, "TextureHolder::Make: unknown error");
        throw texture::memory_exception(kTextureAllocationError);
    }
}
}  // namespace

uint64_t TextureDesc::get_hash() const {
    // Wrapping arithmetic on purpose: the value is a key, and overflow must not be undefined.
    const uint64_t flags10 = static_cast<uint64_t>(
        static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(mem_flags) * 10u)));
    // A 2D rgba32float texture of 1920 x 1080 with depth 1 and 4 channels gives 29210801104 plus
    // the flag term. The decimal fields overlap: width 2000 at depth 1 and width 1000 at depth 2
    // share a key, and only operator== tells them apart.
    return uint64_t(depth) * 10000000000ull + uint64_t(width) * 10000000ull + uint64_t(height) * 10000ull +
           static_cast<uint64_t>(static_cast<int64_t>(type)) * 1000ull +
           static_cast<uint64_t>(static_cast<int64_t>(pixel_format)) * 100ull + flags10 + uint64_t(channels);
}

std::shared_ptr<TextureHolder> TextureDesc::make(const void* command_queue, const float* data) const {
    return TextureHolder::Make(command_queue, *this, data, false);
}

bool operator==(const TextureDesc& a, const TextureDesc& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth && a.channels == b.channels &&
           a.pixel_format == b.pixel_format && a.type == b.type && a.mem_flags == b.mem_flags;
}

bool operator!=(const TextureDesc& a, const TextureDesc& b) {
    return a.width != b.width || a.height != b.height || a.depth != b.depth || a.channels != b.channels ||
           a.pixel_format != b.pixel_format || a.type != b.type || a.mem_flags != b.mem_flags;
}

size_t bytes_per_component(TextureDesc::PixelFormat format) {
    switch (format) {
        case TextureDesc::rgba16float:
        case TextureDesc::rgba16uint:
            return 2;
        case TextureDesc::rgba8uint:
        case TextureDesc::rgba8unorm:
            return 1;
        default:
            return 4;
    }
}

Error TextureHolder::set_float_rows(const void*, ptrdiff_t) {
    return Error(CommonError::not_supported, "This texture takes no host rows");
}

Error TextureHolder::get_float_rows(void*, ptrdiff_t, size_t, size_t) const {
    return Error(CommonError::not_supported, "This texture gives no host rows");
}

std::shared_ptr<TextureHolder> TextureHolder::Make(const void* command_queue, const TextureDesc& desc,
                                                   const float* data, bool is_device_buffer) {
    // The holder is built with make_shared because TextureHolder derives from
    // enable_shared_from_this, which needs a shared owner. The lambda may capture by reference
    // since it runs before this call returns.
    return make_texture_holder(
        [&] { return std::make_shared<metal::TextureHolder>(command_queue, desc, data, is_device_buffer); });
}

std::shared_ptr<TextureHolder> TextureHolder::Make(const void* command_queue, const void* native_texture) {
    return make_texture_holder(
        [&] { return std::make_shared<metal::TextureHolder>(command_queue, native_texture); });
}

std::shared_ptr<MemoryHolder> MemoryDesc::make(const void* command_queue, const void* ptr) const {
    // A type other than 0 leads through the descriptor overload to the wrapping of `ptr` as a
    // native buffer, where length and flags play no part; type 0 passes `ptr` as bytes together
    // with both.
    if (type != 0) return MemoryHolder::Make(command_queue, ptr, *this);
    return MemoryHolder::Make(command_queue, ptr, length, mem_flags);
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, const void* bytes, size_t length,
                                                 MemoryDesc::MemFlags flags) {
    return std::make_shared<metal::MemoryHolder>(command_queue, bytes, length, flags);
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, size_t length) {
    return Make(command_queue, nullptr, length, MemoryDesc::read_write);
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, std::vector<uint8_t> bytes) {
    // `bytes` is destroyed when this call returns, so the pointer is good only while the holder is
    // being constructed.
    return Make(command_queue, static_cast<const void*>(bytes.data()), bytes.size(), MemoryDesc::read_write);
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, void* native_buffer) {
    return std::make_shared<metal::MemoryHolder>(command_queue, static_cast<const void*>(native_buffer));
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, const void* native_buffer) {
    return std::make_shared<metal::MemoryHolder>(command_queue, native_buffer);
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, const void* ptr,
                                                 const MemoryDesc& desc) {
    if (desc.type != 0) return Make(command_queue, ptr);
    return Make(command_queue, nullptr, desc.length, MemoryDesc::read_write);
}

}  // namespace tamsolen
