/*
 * Moves frames of RGBA floats between memory and textures, in both directions. An upload tries the
 * most direct route first and falls back to a staging buffer and a compute kernel; the texture
 * member is replaced only once the new texture is complete, so a throw on the way leaves the old
 * one in place. A download does all its work in the constructor and stores the outcome in error_.
 * On both sides a flag decides whether the data pointer is a host address or a device buffer
 * handle, and the image classes only translate an Image into a pointer, a size and a signed row
 * stride.
 */
#include "gpu/io/transfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tamsolen {

namespace {

constexpr size_t kPixelBytes = Image::kPixelBytes;
constexpr const char* kNoTexture = "No texture to copy into the image";
constexpr const char* kNoPixels = "The image has no pixels to receive the texture";
constexpr const char* kNotFloatTexture = "Texture should be rgba16float, rgba32float";

// Row strides are signed because an image may be stored bottom row first. Only the length counts
// when a stride is compared with a packed row: for 100 pixels of 16 bytes, both 1600 and -1600 are
// long enough.
size_t magnitude(ptrdiff_t v) {
    return static_cast<size_t>(v < 0 ? -v : v);
}

// Here data points at row 0 of the picture, wherever that lies in memory. The cast keeps the
// product signed, so with a stride of -1600 row 2 starts 3200 bytes before data.
const std::byte* row_at(const void* data, ptrdiff_t row_bytes, size_t y) {
    return static_cast<const std::byte*>(data) + ptrdiff_t(y) * row_bytes;
}
std::byte* row_at(void* data, ptrdiff_t row_bytes, size_t y) {
    return static_cast<std::byte*>(data) + ptrdiff_t(y) * row_bytes;
}

// The size that the dispatch lambdas hand back to execute: one grid position for each texel.
CommandEncoder::Size grid_of(const std::shared_ptr<TextureHolder>& texture) {
    return {texture->get_width(), texture->get_height(), texture->get_depth()};
}

}  // namespace

// --- upload ------------------------------------------------------------------------------------

Rgba2Texture::Rgba2Texture(const void* command_queue, const float* data, size_t width, size_t height,
                           bool in_device_memory, bool half, bool wait_until_completed,
                           const std::string& library_path)
    : Function(command_queue, kKernelName, wait_until_completed, library_path), half(half) {
    set(data, width, height, in_device_memory);
}

// Leaves half at false and makes no texture, so a derived constructor can still choose the
// precision before its first upload.
Rgba2Texture::Rgba2Texture(const void* command_queue, bool wait_until_completed,
                           const std::string& library_path)
    : Function(command_queue, kKernelName, wait_until_completed, library_path) {}

Rgba2Texture::~Rgba2Texture() = default;

void Rgba2Texture::set(const float* data, size_t width, size_t height, bool in_device_memory) {
    upload(data, width, height, ptrdiff_t(width * kPixelBytes), in_device_memory);
}

std::shared_ptr<TextureHolder> Rgba2Texture::get_texture() const {
    return texture;
}

// Picks one of several routes by where the pixels are, their stride and the precision. Host rows
// end at the first route that accepts them; the kernel is the last resort for them, but the
// regular route for a device buffer at half precision.
void Rgba2Texture::upload(const void* data, size_t width, size_t height, ptrdiff_t row_bytes,
                          bool in_device_memory) {
    // These three record the latest request, even when the call then returns early or throws. The
    // size of the texture actually held is to be asked of the texture.
    this->width = width;
    this->height = height;
    this->in_device_memory = in_device_memory;
    if (!data || width == 0 || height == 0) return;

    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.channels = 4;
    desc.pixel_format = half ? TextureDesc::rgba16float : TextureDesc::rgba32float;
    desc.type = TextureDesc::i2d;
    desc.mem_flags = MemoryDesc::read_write;

    const void* queue = get_command_queue();
    const size_t packed_row = width * kPixelBytes;
    const size_t frame_bytes = packed_row * height;

    std::shared_ptr<MemoryHolder> pixels;
    if (in_device_memory) {
        // Neither the blit nor the kernel is told a stride, so a device buffer must be packed
        // exactly. At 100 pixels a row, 1600 passes while 1664 and -1600 are refused.
        if (row_bytes != ptrdiff_t(packed_row))
            throw std::runtime_error(
                error_string("Device image rows are %td bytes apart, %zu expected", row_bytes, packed_row));
        // The holder serves twice: its length is checked here, and at half precision it becomes
        // the source of the kernel below.
        pixels = MemoryHolder::Make(queue, data);
        // A longer buffer is accepted. A frame of 1920 x 1080 needs 1920 x 16 x 1080 = 33177600
        // bytes.
        if (pixels->get_length() < frame_bytes)
            throw std::runtime_error(error_string("Device image buffer holds %zu bytes, the frame needs %zu",
                                                  pixels->get_length(), frame_bytes));
        // Full precision ends here. At half precision the code falls through with pixels set,
        // which skips each host route below and leads straight to fill.
        if (!half) {
            texture = TextureHolder::Make(queue, desc, static_cast<const float*>(data), true);
            return;
        }
    } else if (magnitude(row_bytes) < packed_row) {
        // Rows closer together than their own length would overlap. A negative stride passes if
        // its magnitude is large enough.
        throw std::runtime_error(
            error_string("Image rows are %td bytes apart, shorter than a row of %zu", row_bytes, packed_row));
    }

    // Float rows packed as the texture's go straight into it: one copy, on every core.
    if (!pixels && !half && row_bytes == ptrdiff_t(packed_row)) {
        // The stride is compared with its sign: bottom-first rows of -1600 bytes are as long as
        // packed ones, but a plain copy would read them from the wrong side of data.
        texture = TextureHolder::Make(queue, desc, static_cast<const float*>(data));
        return;
    }
    // The texture first: a frame past the size limit fails before any pixel is copied.
    auto made = TextureHolder::Make(queue, desc);
    // Half or padded host rows go straight into the texture, converted on the way: one pass.
    if (!pixels) {
        // The new texture stays local until it is filled, so a failure here does not touch the one
        // that get_texture returns.
        const Error e = made->set_float_rows(data, row_bytes);
        if (!e) {
            texture = std::move(made);
            return;
        }
        // Only not_supported means that another route is worth trying; other errors end the
        // upload.
        if (e.value() != int(CommonError::not_supported)) throw std::runtime_error(e.message());
    }
    // Packed rows that get this far are at half precision, since packed full-precision rows have
    // returned above. They can fill the buffer as they lie.
    if (!pixels && row_bytes == ptrdiff_t(packed_row)) {
        pixels = MemoryHolder::Make(queue, data, frame_bytes, MemoryDesc::read_write);
    } else if (!pixels) {
        // Strided rows are gathered into a packed, top-first copy, because the kernel is given no
        // stride. With 1664 bytes between rows of 1600, the 64 bytes of padding are left behind.
        std::vector<std::byte> packed(frame_bytes);
        for (size_t y = 0; y < height; ++y)
            std::memcpy(packed.data() + y * packed_row, row_at(data, row_bytes, y), packed_row);
        pixels = MemoryHolder::Make(queue, packed.data(), frame_bytes, MemoryDesc::read_write);
    }
    // The member is assigned after the dispatch call, so an exception from it keeps the previous
    // texture.
    fill(pixels, made);
    texture = std::move(made);
}

// The grid comes from the target, so the buffer must hold a full pixel for each of its texels. The
// upload guarantees this by checking a device buffer's length or by making the buffer frame_bytes
// long.
void Rgba2Texture::fill(const std::shared_ptr<MemoryHolder>& pixels,
                        const std::shared_ptr<TextureHolder>& target) {
    execute([&](CommandEncoder& e) {
        using Args = tsln::kl::args::BufferToTexture;
        e.set(Args::pixels, pixels);
        e.set(Args::destination, target);
        return grid_of(target);
    });
}

Image2Texture::Image2Texture(const void* command_queue, const Image& image, bool in_device_memory, bool half,
                             bool wait_until_completed, const std::string& library_path)
    : Rgba2Texture(command_queue, wait_until_completed, library_path) {
    // Must come before set, which reads half to choose the pixel format. The base constructor used
    // here takes no precision.
    this->half = half;
    set(image, in_device_memory);
}

// Hides the pointer version of the base class for calls made on an Image2Texture. The stride is
// passed with its sign, so padded and bottom-first images reach upload unchanged.
void Image2Texture::set(const Image& image, bool in_device_memory) {
    upload(image.get_pixel_data(), size_t(image.width), size_t(image.height), image.get_row_bytes(),
           in_device_memory);
}

// --- download ----------------------------------------------------------------------------------

RgbaFromTexture::RgbaFromTexture(const void* command_queue, float* data,
                                 const std::shared_ptr<TextureHolder>& texture, bool in_device_memory,
                                 bool use_kernel, bool wait_until_completed, const std::string& library_path)
    : RgbaFromTexture(command_queue,
                      Target{data, texture ? texture->get_width() : 0, texture ? texture->get_height() : 0,
                             ptrdiff_t((texture ? texture->get_width() : 0) * kPixelBytes)},
                      texture, in_device_memory, use_kernel, wait_until_completed, library_path) {}

// Both the packed-pointer constructor and ImageFromTexture end up here. The flags are initialized
// before the body runs because download reads them. A null texture arrives with a 0 x 0 target and
// is turned away by download.
RgbaFromTexture::RgbaFromTexture(const void* command_queue, const Target& target,
                                 const std::shared_ptr<TextureHolder>& texture, bool in_device_memory,
                                 bool use_kernel, bool wait_until_completed, const std::string& library_path)
    : Function(command_queue, kKernelName, wait_until_completed, library_path),
      in_device_memory(in_device_memory),
      use_kernel(use_kernel) {
    error_ = download(target, texture);
}

RgbaFromTexture::~RgbaFromTexture() = default;

// Reports a missing texture before a missing target. Exceptions from making buffers or dispatching
// become a CommonError::exception with their text, so callers find them in get_error.
Error RgbaFromTexture::download(const Target& target, const std::shared_ptr<TextureHolder>& texture) {
    if (!texture) return Error(CommonError::not_found, kNoTexture);
    if (!target.data) return Error(CommonError::size_mismatch, kNoPixels);
    try {
        return in_device_memory ? download_to_device(target, texture) : download_to_host(target, texture);
    } catch (const std::exception& e) {
        return Error(CommonError::exception, e.what());
    }
}

// Writes four 32-bit floats for each texel, whatever the texture's precision, so the caller must
// supply a buffer of at least width x height x depth x 16 bytes.
void RgbaFromTexture::run_kernel(const std::shared_ptr<TextureHolder>& texture,
                                 const std::shared_ptr<MemoryHolder>& buffer) {
    execute([&](CommandEncoder& e) {
        using Args = tsln::kl::args::TextureToBuffer;
        e.set(Args::source, texture);
        e.set(Args::pixels, buffer);
        return grid_of(texture);
    });
}

Error RgbaFromTexture::download_to_device(const Target& target,
                                          const std::shared_ptr<TextureHolder>& texture) {
    const size_t packed_row = texture->get_width() * kPixelBytes;
    // No cropping happens on the device: size and stride must match exactly, and a texture with
    // depth is refused because the target describes a single plane.
    if (target.width != texture->get_width() || target.height != texture->get_height() ||
        texture->get_depth() != 1 || target.row_bytes != ptrdiff_t(packed_row))
        return Error(CommonError::size_mismatch,
                     error_string("Device image of %zu x %zu pixels, rows %td bytes apart, cannot take a "
                                  "texture of %zu x %zu",
                                  target.width, target.height, target.row_bytes, texture->get_width(),
                                  texture->get_height()));
    // The blit's own Error is the result. On the kernel route below, failures show up as the
    // length check or as an exception that download catches.
    if (!use_kernel) return texture->copy_to_device(target.data);

    auto buffer = MemoryHolder::Make(get_command_queue(), static_cast<void*>(target.data));
    const size_t frame_bytes = packed_row * texture->get_height();
    if (buffer->get_length() < frame_bytes)
        return Error(CommonError::size_mismatch,
                     error_string("Device image buffer holds %zu bytes, the frame needs %zu",
                                  buffer->get_length(), frame_bytes));
    run_kernel(texture, buffer);
    return Error::ok();
}

Error RgbaFromTexture::download_to_host(const Target& target, const std::shared_ptr<TextureHolder>& texture) {
    const TextureDesc::PixelFormat format = texture->get_pixel_format();
    if (format != TextureDesc::rgba32float && format != TextureDesc::rgba16float)
        return Error(CommonError::not_supported, kNotFloatTexture);
    const size_t target_row = target.width * kPixelBytes;
    // The stride is checked against the image's full width, not the cropped one, before anything
    // is written.
    if (magnitude(target.row_bytes) < target_row)
        return Error(CommonError::size_mismatch,
                     error_string("Image rows are %td bytes apart, shorter than a row of %zu",
                                  target.row_bytes, target_row));

    // Straight from the texture into the image's rows, halves widened on the way: one pass.
    const size_t rows = std::min(target.height, texture->get_height());
    // Only the area common to both is copied: a 4000 x 3000 texture read into a 1920 x 1080 image
    // gives its first 1920 columns and 1080 rows.
    const size_t width = std::min(target.width, texture->get_width());
    // Any result but not_supported is final, success included. Only then do the slower routes
    // below run.
    if (Error e = texture->get_float_rows(target.data, target.row_bytes, width, rows);
        e.value() != int(CommonError::not_supported))
        return e;

    const size_t texture_row = texture->get_width() * kPixelBytes;
    // Counts the whole texture with all its slices, at 16 bytes a texel even for half formats,
    // because the read-back below is not cropped.
    const size_t frame_bytes = texture_row * texture->get_height() * texture->get_depth();
    const bool same_layout = target.width == texture->get_width() && target.height == texture->get_height() &&
                             texture->get_depth() == 1 && target.row_bytes == ptrdiff_t(texture_row);

    // The texture's pixels as 32-bit floats, straight into the image when the layouts agree.
    std::vector<std::byte> staging;
    void* floats = target.data;
    // Any difference in size, depth or stride needs a staging copy, or the full read-back would
    // write beyond the image or into its padding. The pointer is taken after resize, which
    // allocates the storage.
    if (!same_layout) {
        staging.resize(frame_bytes);
        floats = staging.data();
    }
    if (format == TextureDesc::rgba32float) {
        if (Error e = texture->get_contents(floats, frame_bytes)) return e;
    } else {
        // Half texels widen on the device; their raw bytes are no float image.
        auto buffer = MemoryHolder::Make(get_command_queue(), frame_bytes);
        run_kernel(texture, buffer);
        if (Error e = buffer->get_contents(floats, frame_bytes)) return e;
    }
    // Without staging the pixels are already in place.
    if (same_layout) return Error::ok();

    const size_t row_length = width * kPixelBytes;
    // Runs only after the read-back has succeeded. Each step advances by a full texture row in
    // staging and by the signed stride in the image, but copies only the common width, so padding
    // and surplus columns keep their bytes.
    for (size_t y = 0; y < rows; ++y)
        std::memcpy(row_at(target.data, target.row_bytes, y), staging.data() + y * texture_row, row_length);
    return Error::ok();
}

// The image is reduced to a Target before the base constructor runs, and that constructor does the
// whole download.
ImageFromTexture::ImageFromTexture(const void* command_queue, Image& image,
                                   const std::shared_ptr<TextureHolder>& texture, bool in_device_memory,
                                   bool use_kernel, bool wait_until_completed,
                                   const std::string& library_path)
    : RgbaFromTexture(
          command_queue,
          Target{image.get_pixel_data(), size_t(image.width), size_t(image.height), image.get_row_bytes()},
          texture, in_device_memory, use_kernel, wait_until_completed, library_path) {}

}  // namespace tamsolen
