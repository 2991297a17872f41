#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "foundation/error.h"
#include "gpu/command.h"
#include "gpu/io/image.h"
#include "metallib/arguments/transfer.h"

namespace tamsolen {

// Uploads a frame of RGBA floats into a new 2D texture: rgba32float, or rgba16float when `half`.
// `in_device_memory` says the pixel pointer is a native device buffer handle (the host renders on
// the GPU); at full precision that buffer is blitted into the texture, otherwise the pixels reach
// the texture through "kernel_buffer_to_texture". Host rows go straight into the texture, halves
// converted on the way. The frame always holds width × height × 4 floats.
class Rgba2Texture : public Function {
  public:
    static constexpr const char* kKernelName = tsln::kl::args::BufferToTexture::name;

    Rgba2Texture(const void* command_queue, const float* data, size_t width, size_t height,
                 bool in_device_memory, bool half, bool wait_until_completed,
                 const std::string& library_path);
    // No texture until set() is given data.
    Rgba2Texture(const void* command_queue, bool wait_until_completed, const std::string& library_path);
    ~Rgba2Texture() override;

    // Rows tightly packed. A null pointer or an empty frame keeps the previous texture. Texture
    // failures throw texture::memory_exception, buffer failures and refused layouts std::runtime_error;
    // the previous texture then stays.
    void set(const float* data, size_t width, size_t height, bool in_device_memory);
    virtual std::shared_ptr<TextureHolder> get_texture() const;

  protected:
    // Rows `row_bytes` apart from `data` on; a device buffer must be tightly packed.
    void upload(const void* data, size_t width, size_t height, ptrdiff_t row_bytes, bool in_device_memory);
    // One dispatch of the conversion from the pixel buffer into the texture.
    void fill(const std::shared_ptr<MemoryHolder>& pixels, const std::shared_ptr<TextureHolder>& target);

    size_t width = 0;
    size_t height = 0;
    std::shared_ptr<TextureHolder> texture;
    bool in_device_memory = false;
    bool half = false;
};

// Downloads a texture into a frame of RGBA floats, all in its constructor; get_error() tells how
// that went (the frame is untouched on failure). A host-memory frame receives 32-bit floats
// whatever the texture holds; a device buffer is written by a blit (rgba32float only) or, with
// `use_kernel`, by "kernel_texture_to_buffer".
class RgbaFromTexture : public Function {
  public:
    static constexpr const char* kKernelName = tsln::kl::args::TextureToBuffer::name;

    // `data` holds the texture's width × height × 4 floats, rows tightly packed.
    RgbaFromTexture(const void* command_queue, float* data, const std::shared_ptr<TextureHolder>& texture,
                    bool in_device_memory, bool use_kernel, bool wait_until_completed,
                    const std::string& library_path);
    ~RgbaFromTexture() override;

    const Error& get_error() const { return error_; }

  protected:
    // Where the pixels go: `width` × `height` pixels, rows `row_bytes` apart from `data` on.
    struct Target {
        void* data = nullptr;
        size_t width = 0;
        size_t height = 0;
        ptrdiff_t row_bytes = 0;
    };
    RgbaFromTexture(const void* command_queue, const Target& target,
                    const std::shared_ptr<TextureHolder>& texture, bool in_device_memory, bool use_kernel,
                    bool wait_until_completed, const std::string& library_path);

    bool in_device_memory;
    bool use_kernel;

  private:
    Error download(const Target& target, const std::shared_ptr<TextureHolder>& texture);
    Error download_to_device(const Target& target, const std::shared_ptr<TextureHolder>& texture);
    Error download_to_host(const Target& target, const std::shared_ptr<TextureHolder>& texture);
    void run_kernel(const std::shared_ptr<TextureHolder>& texture,
                    const std::shared_ptr<MemoryHolder>& buffer);

    Error error_ = Error::ok();
};

// Rgba2Texture over a host image; rows may be padded, or bottom first, in host memory.
class Image2Texture : public Rgba2Texture {
  public:
    Image2Texture(const void* command_queue, const Image& image, bool in_device_memory, bool half,
                  bool wait_until_completed, const std::string& library_path);
    void set(const Image& image, bool in_device_memory);
};

// RgbaFromTexture into a host image. An image of another size than the texture, or with padded
// rows, receives the rows and columns that both have, from their first pixels on; nothing is
// written outside the image. In device memory the image must match the texture and be tightly packed.
class ImageFromTexture : public RgbaFromTexture {
  public:
    ImageFromTexture(const void* command_queue, Image& image, const std::shared_ptr<TextureHolder>& texture,
                     bool in_device_memory, bool use_kernel, bool wait_until_completed,
                     const std::string& library_path);
};

}  // namespace tamsolen
