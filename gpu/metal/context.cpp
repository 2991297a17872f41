/*
 * Recovers typed Metal objects from untyped handles and answers device queries through the queue.
 * Every device question goes by way of get_queue, so a context without a queue throws there
 * instead of dereferencing null.
 */
#include "gpu/metal/context.h"

#include <stdexcept>

#include "mtl/command.h"
#include "mtl/device.h"

namespace tamsolen::metal {

namespace {
constexpr size_t kMax3DTextureSize = 2048;
constexpr size_t kLarge2DTextureSize = 16384;
constexpr size_t kSmall2DTextureSize = 8192;
// Belonging to any one of these families is enough for the larger limit.
constexpr mtl::GPUFamily kLargeTextureFamilies[] = {
    mtl::GPUFamily::Apple3, mtl::GPUFamily::Apple4, mtl::GPUFamily::Apple5,       mtl::GPUFamily::Apple6,
    mtl::GPUFamily::Apple7, mtl::GPUFamily::Mac2,   mtl::GPUFamily::MacCatalyst2,
};
}  // namespace

// An unchecked cast: the handle must really point to a queue, and null stays null.
mtl::CommandQueue* queue_of(const void* handle) {
    return static_cast<mtl::CommandQueue*>(const_cast<void*>(handle));
}
mtl::Texture* texture_of(const void* handle) {
    return static_cast<mtl::Texture*>(const_cast<void*>(handle));
}
mtl::Buffer* buffer_of(const void* handle) {
    return static_cast<mtl::Buffer*>(const_cast<void*>(handle));
}

mtl::CommandQueue* Context::get_queue() const {
    if (!command_queue_) throw std::runtime_error("No command queue");
    return queue_of(command_queue_);
}

mtl::Device* Context::get_device() const {
    return get_queue()->device();
}

bool Context::has_unified_memory() const {
    return get_device()->hasUnifiedMemory();
}

TextureInfo Context::get_texture_info(TextureDesc::Type type) const {
    // Answered before the device is asked, so the 3D limits are available even without a queue,
    // while the other types throw.
    if (type == TextureDesc::i3d) return {kMax3DTextureSize, kMax3DTextureSize, kMax3DTextureSize};
    const mtl::Device* device = get_device();
    for (auto family : kLargeTextureFamilies) {
        if (device->supportsFamily(family))
            return {kLarge2DTextureSize, kLarge2DTextureSize, kLarge2DTextureSize};
    }
    return {kSmall2DTextureSize, kSmall2DTextureSize, kSmall2DTextureSize};
}

}  // namespace tamsolen::metal
