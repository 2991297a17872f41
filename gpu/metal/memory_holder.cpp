/*
 * Makes or wraps a native device buffer and reads it back into host memory. The two constructors
 * differ in ownership, which the destructor follows through `owned_`. Reading back puts a
 * synchronising blit on the context's queue, waits for it, and asks for the queue's kept failure
 * before any byte is copied. Errors in construction are thrown, while those in reading back are
 * returned as an Error.
 */
#include "gpu/metal/memory_holder.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "gpu/metal/failures.h"
#include "mtl/command.h"
#include "mtl/device.h"

namespace tamsolen::metal {

namespace {
constexpr const char* kAllocationError = "Device memory could not be allocated with size: ";
constexpr const char* kBindError = "Device memory could not bind with device handler object";
constexpr const char* kSynchronize = "Device memory synchronisation";
}  // namespace

MemoryHolder::MemoryHolder(const void* command_queue, const void* bytes, size_t length,
                           MemoryDesc::MemFlags flags)
    : context_(command_queue), length_(length) {
    if (length == 0) throw std::runtime_error(kAllocationError + std::to_string(length));
    mtl::ResourceOptions options = mtl::ResourceStorageModePrivate;
    // Device-only memory stays private and has no host pointer, so get_contents() refuses it.
    // Other memory is shared where host and device have one memory, and managed where each side
    // keeps its own copy.
    if (!(flags & MemoryDesc::device_only)) {
        options =
            context_.has_unified_memory() ? mtl::ResourceStorageModeShared : mtl::ResourceStorageModeManaged;
    }
    mtl::Device* device = context_.get_device();
    mtl::Buffer* buffer = bytes ? device->newBufferWithBytes(bytes, length, options)
                                : device->newBufferWithLength(length, options);
    if (!buffer) throw std::runtime_error(kAllocationError + std::to_string(length));
    buffer_ = buffer;
    owned_ = true;
}

MemoryHolder::MemoryHolder(const void* command_queue, const void* native_buffer) : context_(command_queue) {
    if (!native_buffer) throw std::runtime_error(kBindError);
    // `owned_` stays false, so the destructor leaves the buffer alone.
    buffer_ = const_cast<void*>(native_buffer);
}

MemoryHolder::~MemoryHolder() {
    if (buffer_ && owned_) buffer_of(buffer_)->release();
}

size_t MemoryHolder::get_length() const {
    return buffer_ ? buffer_of(buffer_)->length() : 0;
}

Error MemoryHolder::get_contents(std::vector<uint8_t>& buffer) const {
    // Read into a local vector first: on an error the caller's vector keeps its old contents.
    std::vector<uint8_t> contents(get_length());
    Error error = get_contents(contents.data(), contents.size());
    if (!error) buffer = std::move(contents);
    return error;
}

Error MemoryHolder::get_contents(void* buffer, size_t length) const {
    mtl::Buffer* native = buffer_of(buffer_);
    if (!native->contents())
        return Error(CommonError::no_access, error_string("Device memory object is private"));
    // A 64-byte buffer is refused for a 48-byte target; a 100-byte target gets its first 64 bytes
    // written and the rest left as they were.
    if (native->length() > length)
        return Error(CommonError::size_mismatch,
                     error_string("Device memory length greater then buffer allocated"));
    try {
        auto command = context_.get_queue()->commandBuffer();
        auto blit = command->blitCommandEncoder();
        blit->synchronizeResource(native);
        blit->endEncoding();
        commit(*command, kSynchronize);
        command->waitUntilCompleted();
        // Must follow the wait, since a failure is kept only once its buffer has completed.
        throw_if_failed(context_.get_command_queue());
        std::memcpy(buffer, native->contents(), native->length());
        return Error::ok();
    } catch (const std::exception& e) {
        return Error(CommonError::exception, e.what());
    }
}

}  // namespace tamsolen::metal
