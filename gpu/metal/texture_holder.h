#pragma once

#include <memory>

#include "gpu/metal/context.h"
#include "gpu/texture.h"

namespace tamsolen::metal {

// The native texture of one or more holders; releases it when owned.
struct TextureItem {
    TextureItem(uint64_t hash, void* texture, bool owned) : hash(hash), texture(texture), owned(owned) {}
    ~TextureItem();
    TextureItem(const TextureItem&) = delete;
    TextureItem& operator=(const TextureItem&) = delete;

    uint64_t hash;
    void* texture;
    bool owned;
};

class TextureHolder final : public tamsolen::TextureHolder {
  public:
    // A new texture, filled from host memory or, with is_device_buffer, from a native buffer
    // (`data` is then that buffer's handle). The fill has completed on return.
    TextureHolder(const void* command_queue, const TextureDesc& desc, const float* data,
                  bool is_device_buffer);
    // Wraps (and retains) a native texture; without one the holder keeps default values and no texture.
    TextureHolder(const void* command_queue, const void* native_texture);

    const void* get_memory() const override;
    void* get_memory() override;
    Error get_contents(std::vector<float>& buffer) const override;
    Error get_contents(void* buffer, size_t length) const override;
    Error copy_to_device(void* native_buffer) const override;
    size_t get_width() const override { return desc_.width; }
    size_t get_height() const override { return desc_.height; }
    size_t get_depth() const override { return desc_.depth; }
    size_t get_channels() const override { return desc_.channels; }
    size_t get_length() const override;
    TextureDesc::PixelFormat get_pixel_format() const override { return desc_.pixel_format; }
    TextureDesc::Type get_type() const override { return desc_.type; }
    TextureDesc get_desc() const override { return desc_; }
    Error set_float_rows(const void* rows, ptrdiff_t row_bytes) override;
    Error get_float_rows(void* rows, ptrdiff_t row_bytes, size_t width, size_t height) const override;

    const Context& get_context() const { return context_; }

  private:
    void upload(const float* data, bool is_device_buffer) const;

    Context context_;
    TextureDesc desc_;
    std::shared_ptr<TextureItem> item_;
};

}  // namespace tamsolen::metal
