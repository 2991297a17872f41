/*
 * Makes, fills, wraps and reads back Metal textures. The description in `desc_` drives sizes and
 * checks, and layout_of() turns it into the packed strides that the copies share. The native
 * texture sits in a shared TextureItem, which releases it with the last holder. Host reads first
 * run synchronize_and_wait() on the context's queue, then throw_if_failed(), and only then touch
 * the pixels. Public reads and writes turn exceptions into a returned Error, while the
 * constructors let them out.
 */
#include "gpu/metal/texture_holder.h"

#include <stdexcept>

#include "foundation/log.h"
#include "gpu/metal/failures.h"
#include "mtl/command.h"
#include "mtl/device.h"
#include "mtl/resource.h"

namespace tamsolen::metal {

namespace {

constexpr const char* kImageSizeLimit = "GPU runtime error: image size limit. \r\n";
constexpr const char* kUnableToCreateTexture = "Unable to create texture";
constexpr const char* kUnsupportedTextureType = "Unsupported texture type";
constexpr const char* kUnsupportedPixelFormat = "Unsupported texture pixel format";
constexpr const char* kReadFormatError = "Texture should be rgba16float, rgba32float";
constexpr const char* kCopyFormatError = "Texture should be rgba32float";
constexpr const char* kBufferTooShort = "Texture length greater then buffer length";
constexpr const char* kTargetUndefined = "Target buffer isundefined";
constexpr const char* kTexturePrivate = "Texture memory object is private";
constexpr const char* kUploadBlit = "Texture upload";
constexpr const char* kSynchronize = "Texture synchronisation";
constexpr const char* kCopyBlit = "Texture copy into a device buffer";

// On false `native` is left as it was, so it may be read only after true.
bool to_native(TextureDesc::PixelFormat format, mtl::PixelFormat& native) {
    switch (format) {
        case TextureDesc::rgba16float:
            native = mtl::PixelFormat::RGBA16Float;
            return true;
        case TextureDesc::rgba32float:
            native = mtl::PixelFormat::RGBA32Float;
            return true;
        case TextureDesc::rgba8uint:
            native = mtl::PixelFormat::RGBA8Unorm_sRGB;
            return true;
        case TextureDesc::rgba8unorm:
            native = mtl::PixelFormat::RGBA8Unorm;
            return true;
        case TextureDesc::rgba16uint:
            native = mtl::PixelFormat::RGBA16Uint;
            return true;
        case TextureDesc::rgba32uint:
            native = mtl::PixelFormat::RGBA32Uint;
            return true;
        default:
            return false;
    }
}

// A native format without a case here throws, which makes the wrapping constructor fail rather
// than describe the texture wrongly.
TextureDesc::PixelFormat from_native(mtl::PixelFormat format) {
    switch (format) {
        case mtl::PixelFormat::RGBA16Float:
            return TextureDesc::rgba16float;
        case mtl::PixelFormat::RGBA32Float:
            return TextureDesc::rgba32float;
        case mtl::PixelFormat::RGBA8Uint:
        case mtl::PixelFormat::BGRA8Unorm:
        case mtl::PixelFormat::BGRA8Unorm_sRGB:
            return TextureDesc::rgba8uint;
        case mtl::PixelFormat::RGBA8Unorm:
            return TextureDesc::rgba8unorm;
        case mtl::PixelFormat::RGBA16Uint:
            return TextureDesc::rgba16uint;
        case mtl::PixelFormat::RGBA32Uint:
            return TextureDesc::rgba32uint;
        default:
            throw std::runtime_error(kUnsupportedPixelFormat);
    }
}

// Only plain 1D, 2D and 3D textures can be described; others, such as arrays and cubes, throw.
TextureDesc::Type from_native(mtl::TextureType type) {
    switch (type) {
        case mtl::TextureType::Type1D:
            return TextureDesc::i1d;
        case mtl::TextureType::Type2D:
            return TextureDesc::i2d;
        case mtl::TextureType::Type3D:
            return TextureDesc::i3d;
        default:
            throw std::runtime_error(kUnsupportedTextureType);
    }
}

// The packed host layout of a whole texture.
struct Layout {
    size_t bytes_per_row;
    size_t rows;
    size_t images;
    size_t bytes_per_image() const { return bytes_per_row * rows; }
};

// Rows are packed without padding. A 32 × 32 × 32 rgba32float texture with 4 channels has 4 * 4 *
// 32 = 512 bytes per row, 512 * 32 = 16384 per image and 32 images, 524288 bytes in all. Height
// counts as 1 for 1D and depth as 1 for anything but 3D, whatever the description says.
Layout layout_of(const TextureDesc& d) {
    Layout l;
    l.bytes_per_row = bytes_per_component(d.pixel_format) * d.channels * d.width;
    l.rows = d.type == TextureDesc::i1d ? 1 : d.height;
    l.images = d.type == TextureDesc::i3d ? d.depth : 1;
    return l;
}

// Waits for every buffer committed to the queue before; a failure among them is kept for the queue
// and is for the caller to report.
void synchronize_and_wait(mtl::CommandQueue* queue, mtl::Texture* texture) {
    auto buffer = queue->commandBuffer();
    auto blit = buffer->blitCommandEncoder();
    // Brings the host's copy of a managed texture up to date with what the device wrote; without
    // it host reads could see old pixels. It covers slice 0 and level 0 only.
    blit->synchronizeTexture(texture, 0, 0);
    blit->endEncoding();
    commit(*buffer, kSynchronize);
    // Buffers of one queue run in the order they were committed, so once this last one is done the
    // earlier ones are too.
    buffer->waitUntilCompleted();
}

}  // namespace

TextureItem::~TextureItem() {
    // Runs when the last holder lets go of the shared item.
    if (texture && owned) texture_of(texture)->release();
}

TextureHolder::TextureHolder(const void* command_queue, const TextureDesc& desc, const float* data,
                             bool is_device_buffer)
    : context_(command_queue), desc_(desc) {
    const uint64_t hash = desc_.get_hash();

    const TextureInfo limit = context_.get_texture_info(desc_.type);
    // Checked before the device is asked for anything. One axis over its limit is enough to
    // refuse; a size equal to the limit passes. This case has its own exception type, unlike the
    // plain runtime_error for a failed creation.
    if (desc_.width > limit.width || desc_.height > limit.height || desc_.depth > limit.depth) {
        log::error(true, "Metal make texture limit error: %s", desc_.label.c_str());
        throw texture::memory_exception(kImageSizeLimit);
    }

    mtl::TextureDescriptor d;
    d.setWidth(desc_.width);
    d.setHeight(desc_.height);
    d.setDepth(desc_.depth);
    d.setArrayLength(1);
    d.setMipmapLevelCount(1);
    d.setCpuCacheMode(mtl::CPUCacheMode::DefaultCache);
    // Private storage is out of the host's reach: upload() then needs a staging buffer, and
    // get_contents() returns no_access.
    if (desc_.mem_flags & MemoryDesc::device_only) {
        d.setStorageMode(mtl::StorageMode::Private);
        d.setUsage(mtl::TextureUsageShaderRead | mtl::TextureUsageShaderWrite |
                   mtl::TextureUsageRenderTarget);
    } else {
        // Managed storage keeps a host and a device copy, which is why the reads below synchronise
        // first; with unified memory there is just one.
        d.setStorageMode(context_.has_unified_memory() ? mtl::StorageMode::Shared
                                                       : mtl::StorageMode::Managed);
        d.setUsage((desc_.mem_flags & MemoryDesc::read_write)
                       ? mtl::TextureUsageShaderRead | mtl::TextureUsageShaderWrite
                       : mtl::TextureUsageShaderRead);
    }
    // GPU-optimised contents favour the device at the cost of host access, and host code here
    // reads and writes textures directly.
    d.setAllowGPUOptimizedContents(false);
    if (mtl::PixelFormat native; to_native(desc_.pixel_format, native)) d.setPixelFormat(native);
    switch (desc_.type) {
        case TextureDesc::i1d:
            d.setTextureType(mtl::TextureType::Type1D);
            break;
        case TextureDesc::i2d:
            d.setTextureType(mtl::TextureType::Type2D);
            break;
        case TextureDesc::i3d:
            d.setTextureType(mtl::TextureType::Type3D);
            break;
        default:
            break;
    }

    mtl::Texture* texture = context_.get_device()->newTextureWithDescriptor(d);
    if (!texture) throw std::runtime_error(kUnableToCreateTexture);
    // The item owns the texture before the fill starts, so an exception from upload() still
    // releases it.
    item_ = std::make_shared<TextureItem>(hash, texture, true);

    if (data) upload(data, is_device_buffer);
}

// Fills the whole texture by one of three routes: a blit from the caller's device buffer, a blit
// from a staging buffer, or a direct host write. The source must be packed as layout_of()
// describes, because its strides are used for each route.
void TextureHolder::upload(const float* data, bool is_device_buffer) const {
    mtl::CommandQueue* queue = context_.get_queue();
    mtl::Texture* texture = texture_of(item_->texture);
    const Layout l = layout_of(desc_);
    const mtl::Size size{desc_.width, l.rows, l.images};

    // Only commits the copy; the wait at the end of upload() covers it.
    auto blit_from = [&](mtl::Buffer* source) {
        auto buffer = queue->commandBuffer();
        auto blit = buffer->blitCommandEncoder();
        blit->copyFromBuffer(source, 0, l.bytes_per_row, l.bytes_per_image(), size, texture, 0, 0, {});
        blit->endEncoding();
        commit(*buffer, kUploadBlit);
    };

    if (is_device_buffer) {
        // `data` is a buffer handle here, not a pointer to floats, and must not be read through.
        blit_from(buffer_of(data));
    } else if (texture->storageMode() == mtl::StorageMode::Private) {
        // The host cannot write private storage: the device copies the data in from a staging buffer.
        auto staging = mtl::adopt(context_.get_device()->newBufferWithBytes(
            data, l.bytes_per_image() * l.images, mtl::ResourceStorageModeShared));
        if (!staging) throw std::runtime_error(kUnableToCreateTexture);
        // The staging pointer goes out of scope before the wait below. That works because a Metal
        // command buffer from commandBuffer() holds on to the resources it uses until it has
        // completed.
        blit_from(staging.get());
    } else {
        texture->replaceRegion(mtl::region_make_3d(0, 0, 0, desc_.width, l.rows, l.images), 0, 0, data,
                               l.bytes_per_row, l.bytes_per_image());
    }
    // Every route ends here, so the caller may reuse its source on return. A copy that failed does
    // not throw here; its failure is kept for the queue and comes out at the next
    // throw_if_failed().
    synchronize_and_wait(queue, texture);
}

TextureHolder::TextureHolder(const void* command_queue, const void* native_texture)
    : context_(command_queue) {
    // With no native texture these values stand. The width of 0 makes get_length() 0, so reading
    // into a vector succeeds and gives an empty one.
    desc_.width = 0;
    desc_.height = 0;
    desc_.depth = 1;
    desc_.channels = 4;
    desc_.pixel_format = TextureDesc::rgba32float;
    desc_.type = TextureDesc::i2d;
    desc_.mem_flags = MemoryDesc::read_write;
    if (!native_texture) return;

    mtl::Texture* texture = texture_of(native_texture);
    texture->retain();
    // This comes right after retain(), so the reference is given back even when from_native()
    // throws below. The hash is 0 until the description is complete.
    item_ = std::make_shared<TextureItem>(0, texture, true);
    desc_.type = from_native(texture->textureType());
    desc_.pixel_format = from_native(texture->pixelFormat());
    desc_.width = texture->width();
    desc_.height = texture->height();
    desc_.depth = texture->depth();
    desc_.channels = 4;
    // Computed last, because it depends on the fields filled in just above.
    item_->hash = desc_.get_hash();
}

const void* TextureHolder::get_memory() const {
    return item_ ? item_->texture : nullptr;
}
void* TextureHolder::get_memory() {
    return item_ ? item_->texture : nullptr;
}

size_t TextureHolder::get_length() const {
    return desc_.width * desc_.height * desc_.depth * desc_.channels *
           bytes_per_component(desc_.pixel_format);
}

Error TextureHolder::get_contents(std::vector<float>& buffer) const {
    // The floats are raw storage and nothing is converted: a 2 × 2 rgba16float texture is 32
    // bytes, so it gives 8 floats that hold 16 half values.
    std::vector<float> contents(get_length() / sizeof(float));
    Error error = get_contents(contents.data(), contents.size() * sizeof(float));
    // On an error the caller's vector is left untouched.
    if (!error) buffer = std::move(contents);
    return error;
}

Error TextureHolder::get_contents(void* buffer, size_t length) const {
    if (desc_.pixel_format != TextureDesc::rgba16float && desc_.pixel_format != TextureDesc::rgba32float)
        return Error(CommonError::not_supported, kReadFormatError);
    // Tested before the missing texture, though a holder without one has length 0 and passes with
    // any buffer.
    if (get_length() > length) return Error(CommonError::size_mismatch, kBufferTooShort);
    if (!item_) return Error::ok();
    try {
        mtl::Texture* texture = texture_of(item_->texture);
        // Refused before any work is put on the queue.
        if (texture->storageMode() == mtl::StorageMode::Private)
            return Error(CommonError::no_access, kTexturePrivate);
        synchronize_and_wait(context_.get_queue(), texture);
        // Contents that a failed command wrote, or never wrote, are no picture.
        throw_if_failed(context_.get_command_queue());
        const Layout l = layout_of(desc_);
        // Writes packed rows, so exactly get_length() bytes are needed for a 2D texture.
        texture->getBytes(buffer, l.bytes_per_row, l.bytes_per_image(),
                          mtl::region_make_3d(0, 0, 0, desc_.width, l.rows, l.images), 0, 0);
        return Error::ok();
    } catch (const std::exception& e) {
        return Error(CommonError::exception, e.what());
    }
}

namespace {
// Tells whether the direct row functions can be used: a 2D texture of four float or half channels
// that the host can reach. Anything else goes to the base class.
bool takes_float_rows(const TextureDesc& desc, const mtl::Texture* texture) {
    return (desc.pixel_format == TextureDesc::rgba32float || desc.pixel_format == TextureDesc::rgba16float) &&
           desc.type == TextureDesc::i2d && desc.channels == 4 &&
           texture->storageMode() != mtl::StorageMode::Private;
}
}  // namespace

Error TextureHolder::set_float_rows(const void* rows, ptrdiff_t row_bytes) {
    if (!item_ || !takes_float_rows(desc_, texture_of(item_->texture)))
        return tamsolen::TextureHolder::set_float_rows(rows, row_bytes);
    try {
        mtl::Texture* texture = texture_of(item_->texture);
        mtl::write_float_rows(*texture, rows, row_bytes, desc_.width, desc_.height);
        // Follows the host write, so that the call returns with the queue's earlier work finished
        // as well.
        synchronize_and_wait(context_.get_queue(), texture);
        return Error::ok();
    } catch (const std::exception& e) {
        return Error(CommonError::exception, e.what());
    }
}

Error TextureHolder::get_float_rows(void* rows, ptrdiff_t row_bytes, size_t width, size_t height) const {
    if (!item_ || !takes_float_rows(desc_, texture_of(item_->texture)))
        return tamsolen::TextureHolder::get_float_rows(rows, row_bytes, width, height);
    try {
        const mtl::Texture* texture = texture_of(item_->texture);
        // The wait has to come before the failure check and the read: until then the device may
        // still be writing these pixels.
        synchronize_and_wait(context_.get_queue(), texture_of(item_->texture));
        // Contents that a failed command wrote, or never wrote, are no picture.
        throw_if_failed(context_.get_command_queue());
        // Unlike set_float_rows(), which takes the size from `desc_`, this uses the width and
        // height the caller passes.
        mtl::read_float_rows(*texture, rows, row_bytes, width, height);
        return Error::ok();
    } catch (const std::exception& e) {
        return Error(CommonError::exception, e.what());
    }
}

// Returns as soon as the copy is committed, so Error::ok() does not mean that the target is
// filled. A failure of the copy itself is kept for the queue and surfaces at its next dispatch or
// read-back.
Error TextureHolder::copy_to_device(void* native_buffer) const {
    if (desc_.pixel_format != TextureDesc::rgba32float)
        return Error(CommonError::not_supported, kCopyFormatError);
    if (!native_buffer) return Error(CommonError::size_mismatch, kTargetUndefined);
    if (!item_) return Error::ok();
    mtl::Buffer* target = buffer_of(native_buffer);
    // A short buffer would take a partial copy; refuse it whole and leave the buffer as it is.
    if (target->length() < get_length()) return Error(CommonError::size_mismatch, kBufferTooShort);
    try {
        // Nothing is copied from a texture that a failed command was to write.
        throw_if_failed(context_.get_command_queue());
        const Layout l = layout_of(desc_);
        auto buffer = context_.get_queue()->commandBuffer();
        auto blit = buffer->blitCommandEncoder();
        // The row stride assumes 4-byte components, which the format check above guarantees: 1920
        // pixels of 4 channels take 1920 * 4 * 4 = 30720 bytes.
        blit->copyFromTexture(texture_of(item_->texture), 0, 0, {}, {desc_.width, l.rows, l.images}, target,
                              0, desc_.width * desc_.channels * sizeof(float), l.bytes_per_image());
        blit->endEncoding();
        commit(*buffer, kCopyBlit);
        return Error::ok();
    } catch (const std::exception& e) {
        return Error(CommonError::exception, e.what());
    }
}

}  // namespace tamsolen::metal
