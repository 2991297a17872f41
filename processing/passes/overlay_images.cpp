/*
 * Turns encoded overlay images into textures and keeps a few of them for reuse. The legend classes
 * pick the listed item for a resolution class and pass its bytes to the shared cache code, which
 * looks up the key, decodes on a miss and stores the result. One mutex guards the map and the use
 * counter, and it is held for lookups and stores but not for reading or decoding. Failures come
 * back as empty textures.
 */
#include "processing/passes/overlay_images.h"

#include <exception>
#include <fstream>
#include <iterator>

#include "gpu/io/texture_input.h"

namespace tamsolen::overlay {

namespace legends {
// Written at build time by processing/legends/make_legends.
extern const unsigned char falsecolor_gradient_png[];
// The array is declared without a bound, so sizeof cannot give its length and the size travels
// separately.
extern const unsigned long falsecolor_gradient_png_size;
extern const unsigned char falsecolor_scale_png[];
extern const unsigned long falsecolor_scale_png_size;
}  // namespace legends

namespace {

constexpr size_t kWidth1k = 1024;
constexpr size_t kWidth4k = 4096;

// All three entries point at the same embedded bytes and copy nothing; only the names differ, such
// as falsecolor_gradient_1k and falsecolor_gradient_4k.
std::vector<ItemInfo> items(const char* stem, const unsigned char* data, unsigned long size) {
    const std::string name = std::string("falsecolor_") + stem + "_";
    return {{resolution_1k, name + "1k", data, size},
            {resolution_4k, name + "4k", data, size},
            {resolution_8k, name + "8k", data, size}};
}

}  // namespace

// Filled by dynamic initialisation, so a static initialiser in another source file may run before
// the lists have their items.
const std::vector<ItemInfo> false_color_gradients =
    items("gradient", legends::falsecolor_gradient_png, legends::falsecolor_gradient_png_size);
const std::vector<ItemInfo> false_color_scales =
    items("scale", legends::falsecolor_scale_png, legends::falsecolor_scale_png_size);

// The limits belong to the lower class: 1024 is still 1k, 1025 and 4096 are 4k, 4097 is 8k. A
// missing texture counts as width 0 and gives 1k.
Resolution resolution_from(const std::shared_ptr<TextureHolder>& texture) {
    const size_t width = texture ? texture->get_width() : 0;
    if (width > kWidth4k) return resolution_8k;
    if (width > kWidth1k) return resolution_4k;
    return resolution_1k;
}

image_cache::image_cache(uint64_t cache_id) : cache_id_(cache_id) {}

image_cache::~image_cache() = default;

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue, Resolution resolution) {
    return get(command_queue, resolution, _TSLN_StreamSpace_{});
}

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue) {
    return get(command_queue, resolution_1k);
}

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue, Resolution resolution,
                                                const uint8_t* bytes, size_t size,
                                                const _TSLN_StreamSpace_& stream_space) {
    if (!bytes) return {};
    // Copying the bytes can throw before the vector overload's own handler is reached, hence a
    // handler here too.
    try {
        return get(command_queue, resolution, std::vector<uint8_t>(bytes, bytes + size), stream_space);
    } catch (const std::exception&) {
        return {};
    }
}

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue, Resolution resolution,
                                                const std::vector<uint8_t>& bytes,
                                                const _TSLN_StreamSpace_& stream_space) {
    try {
        const Key key = key_of(command_queue, resolution, cache_id_, stream_space);
        // The key says nothing about the bytes: once an image is cached, a request with other
        // bytes under the same key gets the earlier image. Different images need caches or keys of
        // their own.
        if (auto cached = lookup(key)) return cached;
        if (bytes.empty()) return {};
        // Decoded outside the lock: another queue's request need not wait for it.
        TextureInput input(command_queue);
        // Frames hold their bottom row first: the legends are turned to stand upright in them.
        if (input.load_from_image(bytes, TextureInput::Precision::as_decoded,
                                  TextureInput::RowOrder::bottom_up))
            return {};
        return store(key, input.get_texture());
    } catch (const std::exception&) {
        return {};
    }
}

std::shared_ptr<TextureHolder> image_cache::get(const void* command_queue, Resolution resolution,
                                                const std::string& path,
                                                const _TSLN_StreamSpace_& stream_space) {
    try {
        const Key key = key_of(command_queue, resolution, cache_id_, stream_space);
        // Checked before the file is opened, so a hit costs no disk access and a file changed
        // since then is not read again.
        if (auto cached = lookup(key)) return cached;
        std::ifstream file(path, std::ios::binary);
        if (!file) return {};
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
        // This overload looks the key up again, which catches an image stored while the file was
        // being read.
        return get(command_queue, resolution, bytes, stream_space);
    } catch (const std::exception&) {
        return {};
    }
}

size_t image_cache::size() const {
    // The mutex is not recursive, so code already holding it must not call size(), lookup() or
    // store().
    std::lock_guard lock(mutex_);
    return textures_.size();
}

const ItemInfo* image_cache::find(const std::vector<ItemInfo>& items, Resolution resolution) {
    for (const ItemInfo& item : items)
        if (item.resolution == resolution) return &item;
    return nullptr;
}

image_cache::Key image_cache::key_of(const void* command_queue, Resolution resolution, uint64_t cache_id,
                                     const _TSLN_StreamSpace_& stream_space) {
    return {reinterpret_cast<uintptr_t>(command_queue), int32_t(resolution), cache_id,
            int32_t(stream_space.type)};
}

std::shared_ptr<TextureHolder> image_cache::lookup(const Key& key) {
    std::lock_guard lock(mutex_);
    const auto it = textures_.find(key);
    if (it == textures_.end()) return {};
    // The counter only rises, so a larger value means a more recent use.
    it->second.last_use = ++uses_;
    return it->second.texture;
}

std::shared_ptr<TextureHolder> image_cache::store(const Key& key,
                                                  const std::shared_ptr<TextureHolder>& texture) {
    std::lock_guard lock(mutex_);
    // Two requests may have decoded the same image at once: the first one stays.
    if (const auto it = textures_.find(key); it != textures_.end()) return it->second.texture;
    // Runs after the duplicate check, so a texture that is already present pushes nothing out.
    // With uses 5, 2, 7 and 4 the entry marked 2 goes, and the new one gets the next count.
    // Erasing drops only the cache's reference; callers still holding the texture keep it alive.
    if (textures_.size() >= kCapacity) {
        auto oldest = textures_.begin();
        for (auto it = textures_.begin(); it != textures_.end(); ++it)
            if (it->second.last_use < oldest->second.last_use) oldest = it;
        textures_.erase(oldest);
    }
    textures_[key] = {texture, ++uses_};
    return texture;
}

std::shared_ptr<TextureHolder> false_color_gradient_image::get(const void* command_queue,
                                                               Resolution resolution,
                                                               const _TSLN_StreamSpace_& stream_space) {
    const ItemInfo* item = find(available(), resolution);
    if (!item) return {};
    // The qualified call with data and size selects the base class's byte overload, which does the
    // caching.
    return image_cache::get(command_queue, resolution, item->data, item->size, stream_space);
}

std::shared_ptr<TextureHolder> false_color_scale_image::get(const void* command_queue, Resolution resolution,
                                                            const _TSLN_StreamSpace_& stream_space) {
    const ItemInfo* item = find(available(), resolution);
    if (!item) return {};
    return image_cache::get(command_queue, resolution, item->data, item->size, stream_space);
}

}  // namespace tamsolen::overlay
