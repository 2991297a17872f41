#pragma once

// The images the monitoring passes lay over the frame, decoded once per command queue. Every legend
// is listed per resolution class of the frame it is drawn on (the plug-in's three classes carry the
// same image). A cache keeps the decoded textures upright in the frame (whose first row is the
// bottom one) and at the precision of their files (8 bits a channel for the legends) and holds a few of them
// at most, so that monitoring never keeps hundreds of megabytes per queue: the one used longest ago makes
// room for a new one.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "gpu/colour/stream_space.h"
#include "gpu/texture.h"

namespace tamsolen::overlay {

// Resolution classes of the frame: up to 1024 pixels wide, up to 4096, wider.
enum Resolution : int32_t {
    resolution_1k = 0,
    resolution_4k = 1,
    resolution_8k = 2,
};

// The class of a frame by its width; 0 without a texture.
Resolution resolution_from(const std::shared_ptr<TextureHolder>& texture);

struct ItemInfo {
    Resolution resolution;
    std::string name;
    const uint8_t* data = nullptr;  // the encoded image
    size_t size = 0;
};

// The legends built into the library.
extern const std::vector<ItemInfo> false_color_gradients;
extern const std::vector<ItemInfo> false_color_scales;

class image_cache {
  public:
    // Decoded textures held at most, over all queues.
    static constexpr size_t kCapacity = 4;

    explicit image_cache(uint64_t cache_id);
    image_cache(const image_cache&) = delete;
    image_cache& operator=(const image_cache&) = delete;
    virtual ~image_cache();

    virtual const std::vector<ItemInfo>& available() const = 0;
    // The listed image of that class for the queue; empty when none is listed or it cannot be
    // decoded.
    virtual std::shared_ptr<TextureHolder> get(const void* command_queue, Resolution resolution,
                                               const _TSLN_StreamSpace_& stream_space) = 0;
    virtual std::shared_ptr<TextureHolder> get(const void* command_queue, Resolution resolution);
    virtual std::shared_ptr<TextureHolder> get(const void* command_queue);

    // An encoded image under the queue's key. Bytes that do not decode give an empty texture and
    // leave nothing cached, so the next request tries again; failures never throw.
    std::shared_ptr<TextureHolder> get(const void* command_queue, Resolution resolution, const uint8_t* bytes,
                                       size_t size, const _TSLN_StreamSpace_& stream_space);
    std::shared_ptr<TextureHolder> get(const void* command_queue, Resolution resolution,
                                       const std::vector<uint8_t>& bytes,
                                       const _TSLN_StreamSpace_& stream_space);
    // The same from a file.
    std::shared_ptr<TextureHolder> get(const void* command_queue, Resolution resolution,
                                       const std::string& path, const _TSLN_StreamSpace_& stream_space);

    // How many textures the cache holds.
    size_t size() const;

    // Queue, resolution class, cache and stream-space type each take a field of their own, so that
    // no two requests share a key by their sum.
    using Key = std::tuple<uintptr_t, int32_t, uint64_t, int32_t>;
    static Key key_of(const void* command_queue, Resolution resolution, uint64_t cache_id,
                      const _TSLN_StreamSpace_& stream_space);

  protected:
    // The listed item of that class, or null.
    static const ItemInfo* find(const std::vector<ItemInfo>& items, Resolution resolution);

  private:
    struct Entry {
        std::shared_ptr<TextureHolder> texture;
        uint64_t last_use = 0;
    };

    // Under the mutex: the cached texture, refreshed as the last used, or null.
    std::shared_ptr<TextureHolder> lookup(const Key& key);
    // Under the mutex: keeps the texture (unless another request stored one first) and returns the
    // one kept.
    std::shared_ptr<TextureHolder> store(const Key& key, const std::shared_ptr<TextureHolder>& texture);

    std::map<Key, Entry> textures_;
    mutable std::mutex mutex_;
    uint64_t cache_id_;
    uint64_t uses_ = 0;
};

class false_color_gradient_image : public image_cache {
  public:
    using image_cache::get;
    explicit false_color_gradient_image(uint64_t cache_id) : image_cache(cache_id) {}
    const std::vector<ItemInfo>& available() const override { return false_color_gradients; }
    std::shared_ptr<TextureHolder> get(const void* command_queue, Resolution resolution,
                                       const _TSLN_StreamSpace_& stream_space) override;
};

class false_color_scale_image : public image_cache {
  public:
    using image_cache::get;
    explicit false_color_scale_image(uint64_t cache_id) : image_cache(cache_id) {}
    const std::vector<ItemInfo>& available() const override { return false_color_scales; }
    std::shared_ptr<TextureHolder> get(const void* command_queue, Resolution resolution,
                                       const _TSLN_StreamSpace_& stream_space) override;
};

// One process-wide cache of type T with identifier Id, made on first use.
template <class T, uint64_t Id>
class SimpleImageCache {
  public:
    static T& Instance() {
        static T cache(Id);
        return cache;
    }
};

using GradientCache = SimpleImageCache<false_color_gradient_image, 3>;
using ScaleCache = SimpleImageCache<false_color_scale_image, 2>;

}  // namespace tamsolen::overlay
