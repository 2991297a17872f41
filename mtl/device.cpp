/*
 * Builds the process's device list on first use and creates command queues, textures and buffers
 * for those devices. The device queries go through one registry, which freezes its configuration
 * when the list is built. Resource creation checks the request, constructs the object and returns
 * null if it ended up without valid memory. Each device keeps an atomic count of allocated bytes,
 * which charge and refund hold against its memory budget.
 */
#include "mtl/device.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include "mtl/command.h"

namespace tamsolen::mtl {

DeviceDescription default_device_description() {
    // The memory budget keeps its default, the largest size_t, so it sets no practical limit.
    DeviceDescription d;
    d.name = "Tamsolen Software Metal CPU";
    d.registry_id = 0x100000001;
    d.unified_memory = true;
    d.families = {GPUFamily::Apple7, GPUFamily::Mac2, GPUFamily::Common1, GPUFamily::Common2,
                  GPUFamily::Common3};
    return d;
}

// Holds the descriptions until the first query, then the devices made from them. The mutex orders
// configure against that query: a configuration is either fully taken up or refused with an
// exception.
class DeviceRegistry {
  public:
    static DeviceRegistry& instance() {
        static DeviceRegistry* registry = new DeviceRegistry;  // devices outlive every static user
        return *registry;
    }

    void configure(std::vector<DeviceDescription> descriptions) {
        std::lock_guard lock(mutex_);
        if (started_) throw std::logic_error("mtl: devices are configured only before their first use");
        descriptions_ = std::move(descriptions);
        configured_ = true;
    }

    // The list does not change after call_once, so the returned reference can be read without the
    // lock.
    const std::vector<Device*>& devices() {
        std::call_once(once_, [this] {
            std::lock_guard lock(mutex_);
            started_ = true;
            // Tests the flag, not the list, so a list deliberately configured as empty stays
            // empty.
            if (!configured_) descriptions_ = {default_device_description()};
            for (auto& d : descriptions_) devices_.push_back(new Device(d));
        });
        return devices_;
    }

  private:
    std::mutex mutex_;
    std::once_flag once_;
    bool started_ = false;
    bool configured_ = false;
    std::vector<DeviceDescription> descriptions_;
    std::vector<Device*> devices_;  // never released: handed-out devices stay valid to the end
};

void configure_devices(std::vector<DeviceDescription> devices) {
    DeviceRegistry::instance().configure(std::move(devices));
}

std::vector<Device*> MTLCopyAllDevices() {
    return DeviceRegistry::instance().devices();
}

Device* MTLCreateSystemDefaultDevice() {
    const auto& devices = DeviceRegistry::instance().devices();
    return devices.empty() ? nullptr : devices.front();
}

bool Device::supportsFamily(GPUFamily family) const {
    return std::find(description_.families.begin(), description_.families.end(), family) !=
           description_.families.end();
}

// Reserves bytes against the budget without a lock; on false nothing was added. When another
// thread changes the counter first, the exchange reloads current and the limit is tested again.
bool Device::charge(size_t bytes) {
    size_t current = allocated_.load(std::memory_order_relaxed);
    do {
        // Subtracting avoids overflow in current + bytes, and the first test keeps the subtraction
        // from wrapping. With a budget of 100 and 70 in use, 30 passes (70 > 70 is false) and 40
        // is refused (70 > 60).
        if (bytes > description_.memory_budget || current > description_.memory_budget - bytes) return false;
    } while (!allocated_.compare_exchange_weak(current, current + bytes, std::memory_order_relaxed));
    return true;
}

// Must match an earlier successful charge of the same size, or the unsigned counter drifts or
// wraps.
void Device::refund(size_t bytes) {
    allocated_.fetch_sub(bytes, std::memory_order_relaxed);
}

CommandQueue* Device::newCommandQueue() {
    return new CommandQueue(this);
}

namespace {

// 65536, itself still allowed.
constexpr size_t kMaxTextureSide = size_t(1) << 16;

bool supported_texture(const TextureDescriptor& d) {
    if (bytes_per_pixel(d.pixelFormat()) == 0) return false;
    if (d.width() == 0 || d.height() == 0 || d.depth() == 0) return false;
    // Kernels address texels with 32-bit positions.
    if (d.width() > kMaxTextureSide || d.height() > kMaxTextureSide || d.depth() > kMaxTextureSide)
        return false;
    // One level, one slice: the only layout this device stores.
    if (d.mipmapLevelCount() != 1 || d.arrayLength() != 1) return false;
    if (d.storageMode() == StorageMode::Memoryless) return false;
    // Unused dimensions must be 1. Array types pass only as a single slice, because of the
    // arrayLength test above; types not listed are refused.
    switch (d.textureType()) {
        case TextureType::Type1D:
        case TextureType::Type1DArray:
            return d.height() == 1 && d.depth() == 1;
        case TextureType::Type2D:
        case TextureType::Type2DArray:
            return d.depth() == 1;
        case TextureType::Type3D:
            return true;
        default:
            return false;
    }
}

// width × height × depth × bytes per texel, or 0 when that does not fit in size_t.
size_t texture_length(const TextureDescriptor& d) {
    size_t n = bytes_per_pixel(d.pixelFormat());
    for (size_t f : {d.width(), d.height(), d.depth()}) {
        // n is the running product: 4 bytes × 1920 × 1080 × 1 gives 8294400.
        if (__builtin_mul_overflow(n, f, &n)) return 0;
    }
    return n;
}

}  // namespace

Texture* Device::newTextureWithDescriptor(const TextureDescriptor& descriptor) {
    if (!supported_texture(descriptor) || texture_length(descriptor) == 0) return nullptr;
    auto* texture = new Texture(this, descriptor);
    // The object exists even when its storage could not be had, so its reference is released
    // before null is returned.
    if (!texture->memory_.valid()) {
        texture->release();
        return nullptr;
    }
    return texture;
}

Buffer* Device::newBufferWithLength(size_t length, ResourceOptions options) {
    if (length == 0 || storage_mode_of(options) == StorageMode::Memoryless) return nullptr;
    auto* buffer = new Buffer(this, length, options);
    if (!buffer->memory_.valid()) {
        buffer->release();
        return nullptr;
    }
    return buffer;
}

Buffer* Device::newBufferWithBytes(const void* bytes, size_t length, ResourceOptions options) {
    // A zero length needs no test here, since newBufferWithLength returns null for it and the copy
    // is skipped.
    if (!bytes) return nullptr;
    Buffer* buffer = newBufferWithLength(length, options);
    if (buffer) copy_bytes(buffer->device_storage(), bytes, length);
    return buffer;
}

}  // namespace tamsolen::mtl
