#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "mtl/object.h"
#include "mtl/resource.h"
#include "mtl/types.h"

namespace tamsolen::mtl {

class CommandQueue;
class Library;
class Function;
class ComputePipelineState;
class ComputePipelineReflection;
using PipelineOption = uint32_t;

// What a device is. The process has one CPU device unless a test configures others first.
struct DeviceDescription {
    std::string name;
    uint64_t registry_id = 0;
    bool unified_memory = true;
    std::vector<GPUFamily> families;
    // Bytes of textures and buffers that may be alive at once; allocations past it fail.
    size_t memory_budget = std::numeric_limits<size_t>::max();
};

// The device the process has when nothing else is configured.
DeviceDescription default_device_description();

// Test seam: replaces the device list. Only before the first device query; throws
// std::logic_error afterwards, because handed-out devices must stay valid.
void configure_devices(std::vector<DeviceDescription> devices);

class Device final : public Object {
  public:
    uint64_t registryID() const { return description_.registry_id; }
    const std::string& name() const { return description_.name; }
    bool hasUnifiedMemory() const { return description_.unified_memory; }
    bool supportsFamily(GPUFamily family) const;
    size_t currentAllocatedSize() const { return allocated_.load(std::memory_order_relaxed); }

    // The `new...` methods hand the caller one reference, or return null on failure.
    CommandQueue* newCommandQueue();
    Texture* newTextureWithDescriptor(const TextureDescriptor& descriptor);
    Buffer* newBufferWithLength(size_t length, ResourceOptions options);
    // Private storage may be initialised this way: the bytes are the device's copy, not host access.
    Buffer* newBufferWithBytes(const void* bytes, size_t length, ResourceOptions options);

    // Opens a kernel library file; on failure null, with the reason in `error`.
    Library* newLibraryWithFile(const std::string& path, Ref<Error>* error);
    // There is no application bundle with a default library here: always null.
    Library* newDefaultLibrary();
    ComputePipelineState* newComputePipelineStateWithFunction(Function* function, PipelineOption options,
                                                              Ref<ComputePipelineReflection>* reflection,
                                                              Ref<Error>* error);

    // Accounting of the memory budget, used by the resources themselves.
    bool charge(size_t bytes);
    void refund(size_t bytes);

  private:
    friend class DeviceRegistry;
    explicit Device(DeviceDescription description) : description_(std::move(description)) {}
    ~Device() override = default;

    DeviceDescription description_;
    std::atomic<size_t> allocated_{0};
};

// Every device of the process, in the system's order. Devices live to the end of the process.
std::vector<Device*> MTLCopyAllDevices();
// The first device; null only when the configured list is empty.
Device* MTLCreateSystemDefaultDevice();

}  // namespace tamsolen::mtl
