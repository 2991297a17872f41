/*
 * Lends out Metal command queues from a fixed set per device and maps registry IDs to devices.
 * MTLDeviceCache holds one item per device, and the public gpu_device_cache calls forward to it.
 * Two levels of locking apply, taken in this order: items_mutex_ guards the list of items, and
 * each item's own lock guards its in-use marks. A borrowed queue stays marked until it is
 * returned, and when none is free the caller gets null, not a wait.
 */
#include "gpu/metal/device_cache.h"

#include "gpu/device_cache.h"
#include "mtl/command.h"
#include "mtl/device.h"

namespace tamsolen::metal {

std::unique_ptr<TamsolenMTLDeviceCacheItem_> TamsolenMTLDeviceCacheItem_::make(mtl::Device* device) {
    if (!device) return nullptr;
    std::unique_ptr<TamsolenMTLDeviceCacheItem_> item(new TamsolenMTLDeviceCacheItem_(device));
    // Queues are all created up front. One that could not be created leaves a null entry, which
    // the other methods have to tolerate.
    for (auto& entry : item->commandQueueCache_) entry.queue = device->newCommandQueue();
    return item;
}

// Releases lent queues as well, so an item must not go away while one of its queues is in use.
TamsolenMTLDeviceCacheItem_::~TamsolenMTLDeviceCacheItem_() {
    for (auto& entry : commandQueueCache_)
        if (entry.queue) entry.queue->release();
}

mtl::CommandQueue* TamsolenMTLDeviceCacheItem_::getNextFreeCommandQueue() {
    std::lock_guard lock(commandQueueCacheLock_);
    for (auto& entry : commandQueueCache_) {
        if (entry.in_use) continue;
        entry.in_use = true;
        if (entry.queue) return entry.queue;  // an entry without a queue stays marked and is skipped
    }
    return nullptr;
}

bool TamsolenMTLDeviceCacheItem_::containsCommandQueue(const void* queue) const {
    std::lock_guard lock(commandQueueCacheLock_);
    // The null test keeps a null argument from matching an entry whose queue was never created.
    for (const auto& entry : commandQueueCache_)
        if (queue && entry.queue == queue) return true;
    return false;
}

// Return a queue once for each time it was taken: the entry does not know its holder, so a late
// second return would free a queue that another caller has since received.
bool TamsolenMTLDeviceCacheItem_::returnCommandQueue(const void* queue) {
    std::lock_guard lock(commandQueueCacheLock_);
    for (auto& entry : commandQueueCache_) {
        if (queue && entry.queue == queue) {
            entry.in_use = false;
            return true;
        }
    }
    return false;
}

MTLDeviceCache& MTLDeviceCache::instance() {
    // Initialised once even with several threads calling. As it is never destroyed, code running
    // at process exit can still return queues.
    static MTLDeviceCache* cache = new MTLDeviceCache;  // never released
    return *cache;
}

MTLDeviceCache::MTLDeviceCache() {
    for (mtl::Device* device : mtl::MTLCopyAllDevices())
        if (auto item = TamsolenMTLDeviceCacheItem_::make(device)) items_.push_back(std::move(item));
}

// Takes no lock itself: the caller must hold items_mutex_, shared or exclusive. The pointer stays
// good after unlocking, because items_ stores pointers and its growth does not move the items.
TamsolenMTLDeviceCacheItem_* MTLDeviceCache::find(uint64_t registry_id) const {
    for (const auto& item : items_)
        if (item->gpuDevice()->registryID() == registry_id) return item.get();
    return nullptr;
}

mtl::Device* MTLDeviceCache::device() {
    mtl::Device* system_default = mtl::MTLCreateSystemDefaultDevice();
    // Looks the default device up by ID, so the caller gets the cached object, or null if the
    // cache has no such device; nothing is added here.
    return system_default ? deviceWithRegistryID(system_default->registryID()) : nullptr;
}

mtl::Device* MTLDeviceCache::deviceWithRegistryID(uint64_t registry_id) {
    std::shared_lock lock(items_mutex_);
    TamsolenMTLDeviceCacheItem_* item = find(registry_id);
    return item ? item->gpuDevice() : nullptr;
}

mtl::CommandQueue* MTLDeviceCache::commandQueue() {
    mtl::Device* system_default = mtl::MTLCreateSystemDefaultDevice();
    return system_default ? commandQueueWithRegistryID(system_default->registryID()) : nullptr;
}

mtl::CommandQueue* MTLDeviceCache::commandQueueWithRegistryID(uint64_t registry_id) {
    {
        // A shared lock is enough to lend a queue, as the marks have their own lock. The block
        // ends before the exclusive lock is requested; holding both would deadlock.
        std::shared_lock lock(items_mutex_);
        if (TamsolenMTLDeviceCacheItem_* item = find(registry_id)) return item->getNextFreeCommandQueue();
    }
    std::unique_lock lock(items_mutex_);
    // Searched again because another thread may have added the device between the two locks;
    // without this the device could end up with two items.
    if (TamsolenMTLDeviceCacheItem_* item = find(registry_id)) return item->getNextFreeCommandQueue();
    for (mtl::Device* device : mtl::MTLCopyAllDevices()) {
        if (device->registryID() != registry_id) continue;
        auto item = TamsolenMTLDeviceCacheItem_::make(device);
        if (!item) return nullptr;
        items_.push_back(std::move(item));
        return items_.back()->getNextFreeCommandQueue();
    }
    return nullptr;
}

void MTLDeviceCache::returnCommandQueueToCache(const void* queue) {
    // Shared, since only an item's marks change. A queue that no item knows is ignored.
    std::shared_lock lock(items_mutex_);
    for (const auto& item : items_)
        if (item->returnCommandQueue(queue)) return;
}

}  // namespace tamsolen::metal

namespace tamsolen {

namespace {
constexpr int kDefaultDeviceListKind = 6;
}

gpu_device_cache::gpu_device_cache() : impl_(std::make_shared<metal::gpu_device_cache>()) {}
gpu_device_cache::~gpu_device_cache() = default;

std::vector<void*> gpu_device_cache::get_device_list() {
    return get_device_list(kDefaultDeviceListKind);
}

// The kind is ignored, so both overloads give the same list, taken from the system and not from
// the cache.
std::vector<void*> gpu_device_cache::get_device_list(int) {
    std::vector<void*> list;
    for (mtl::Device* device : mtl::MTLCopyAllDevices()) list.push_back(device);
    return list;
}

void* gpu_device_cache::get_device(uint64_t registry_id) {
    return impl_->cache().deviceWithRegistryID(registry_id);
}
void* gpu_device_cache::get_default_device() {
    return impl_->cache().device();
}
void* gpu_device_cache::get_command_queue(uint64_t registry_id) {
    return impl_->cache().commandQueueWithRegistryID(registry_id);
}
void* gpu_device_cache::get_default_command_queue() {
    return impl_->cache().commandQueue();
}
void gpu_device_cache::return_command_queue(const void* command_queue) {
    impl_->cache().returnCommandQueueToCache(command_queue);
}

namespace device {
uint64_t get_id(const void* device) {
    // The handle must be null or a Metal device; the cast checks nothing.
    return device ? static_cast<const mtl::Device*>(device)->registryID() : kNoDeviceId;
}
std::string get_name(const void* device) {
    return device ? static_cast<const mtl::Device*>(device)->name() : std::string("unknown");
}
int get_type(const void*) {
    return kMetalDeviceType;
}
}  // namespace device

}  // namespace tamsolen
