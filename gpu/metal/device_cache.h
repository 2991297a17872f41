#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace tamsolen::mtl {
class Device;
class CommandQueue;
}  // namespace tamsolen::mtl

namespace tamsolen::metal {

// One device and its command queues, made up front so that renders never create queues.
class TamsolenMTLDeviceCacheItem_ {
  public:
    static constexpr size_t kQueueCount = 16;

    // Null when the device is null.
    static std::unique_ptr<TamsolenMTLDeviceCacheItem_> make(mtl::Device* device);
    ~TamsolenMTLDeviceCacheItem_();

    mtl::Device* gpuDevice() const { return device_; }
    // The first queue not in use, now in use; null when all are.
    mtl::CommandQueue* getNextFreeCommandQueue();
    bool containsCommandQueue(const void* queue) const;
    // Marks the queue free; false when this item does not hold it.
    bool returnCommandQueue(const void* queue);

  private:
    struct Entry {
        bool in_use = false;
        mtl::CommandQueue* queue = nullptr;
    };
    explicit TamsolenMTLDeviceCacheItem_(mtl::Device* device) : device_(device) {}

    mtl::Device* device_;
    std::array<Entry, kQueueCount> commandQueueCache_{};
    mutable std::mutex commandQueueCacheLock_;
};

// The process-wide cache; made once, never released.
class MTLDeviceCache {
  public:
    static MTLDeviceCache& instance();

    mtl::Device* device();
    mtl::Device* deviceWithRegistryID(uint64_t registry_id);
    mtl::CommandQueue* commandQueue();
    mtl::CommandQueue* commandQueueWithRegistryID(uint64_t registry_id);
    void returnCommandQueueToCache(const void* queue);

  private:
    MTLDeviceCache();
    TamsolenMTLDeviceCacheItem_* find(uint64_t registry_id) const;

    // Renders on several threads may meet a device not yet cached at once: the item list is
    // appended to under the exclusive lock and read under the shared one.
    mutable std::shared_mutex items_mutex_;
    std::vector<std::unique_ptr<TamsolenMTLDeviceCacheItem_>> items_;
};

class gpu_device_cache {
  public:
    gpu_device_cache() : cache_(MTLDeviceCache::instance()) {}
    MTLDeviceCache& cache() const { return cache_; }

  private:
    MTLDeviceCache& cache_;
};

}  // namespace tamsolen::metal
