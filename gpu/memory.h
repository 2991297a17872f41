#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/error.h"

namespace tamsolen {

class MemoryHolder;

// A GPU buffer: new memory of a length, or a native buffer that someone else owns.
struct MemoryDesc {
    // Storage and usage bits. Only read_write (host-visible) and device_only (GPU-private) are
    // passed; bits 2 and 4 are accepted and mean what bit 1 means for storage.
    enum MemFlags : int32_t {
        read_write = 1,
        device_only = 8,
    };

    size_t length = 0;
    int32_t type = 0;  // 0: allocate new memory; anything else: wrap an existing native buffer
    MemFlags mem_flags = read_write;

    // A non-zero type wraps `ptr`; else a new buffer of `length` with `ptr` (when not null) as its content.
    std::shared_ptr<MemoryHolder> make(const void* command_queue, const void* ptr = nullptr) const;
};

class MemoryHolder : public std::enable_shared_from_this<MemoryHolder> {
  public:
    // The native buffer's own length.
    virtual size_t get_length() const = 0;
    virtual const void* get_memory() const = 0;
    virtual void* get_memory() = 0;
    // The address of the stored native handle, null when there is no buffer.
    virtual const void* get_pointer() const = 0;
    virtual void* get_pointer() = 0;
    virtual Error get_contents(std::vector<uint8_t>& buffer) const = 0;
    virtual Error get_contents(void* buffer, size_t length) const = 0;
    virtual ~MemoryHolder() = default;

    // New buffers; creation failures throw std::runtime_error.
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, const void* bytes, size_t length,
                                              MemoryDesc::MemFlags flags);
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, size_t length);
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, std::vector<uint8_t> bytes);
    // Wraps a native buffer without taking ownership of it.
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, void* native_buffer);
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, const void* native_buffer);
    // A non-zero type wraps `ptr`; else a new uninitialised read_write buffer of the description's length.
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, const void* ptr,
                                              const MemoryDesc& desc);
};

}  // namespace tamsolen
