/*
 * Provides the host memory behind textures and buffers and moves pixels in and out of it. A
 * resource's ResourceMemory first charges the device's budget, then its Storage takes a block from
 * a process-wide pool; destruction refunds the budget and returns the block. Host copies pass
 * their region and row checks before a byte moves, then run as one block copy when the layouts
 * match, or row by row. Block copies and float-row transfers of 4 MiB or more are spread over TBB
 * threads.
 */
#include "mtl/resource.h"

#include <sys/mman.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "metallib/half_rows.h"
#include "metallib/processor.h"
#include "metallib/stream_copy.h"
#include "mtl/device.h"

namespace tamsolen::mtl {

size_t bytes_per_pixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::R32Float:
        case PixelFormat::RGBA8Unorm:
        case PixelFormat::RGBA8Unorm_sRGB:
        case PixelFormat::RGBA8Uint:
        case PixelFormat::BGRA8Unorm:
        case PixelFormat::BGRA8Unorm_sRGB:
            return 4;
        case PixelFormat::RGBA16Uint:
        case PixelFormat::RGBA16Float:
            return 8;
        case PixelFormat::RGBA32Uint:
        case PixelFormat::RGBA32Float:
            return 16;
        default:
            // A format without a case here makes texture_bytes zero, which Storage::allocate
            // refuses, so such a texture ends up without memory.
            return 0;
    }
}

namespace {
constexpr size_t kParallelCopyBytes = size_t(4) << 20;
constexpr size_t kCopyChunkBytes = size_t(1) << 20;
}  // namespace

void copy_bytes(void* to, const void* from, size_t length) {
    auto* target = static_cast<std::byte*>(to);
    const auto* source = static_cast<const std::byte*>(from);
    if (length < kParallelCopyBytes) {
        // memcpy must not be given null pointers even for zero bytes, hence the test.
        if (length) std::memcpy(target, source, length);
        return;
    }
    // Rounded up so that a remainder gets a chunk of its own: 5 MiB and 1 byte make 6 chunks, and
    // the min below cuts the last one to that single byte.
    const size_t chunks = (length + kCopyChunkBytes - 1) / kCopyChunkBytes;
    // Isolated: a thread waiting for its chunks must not pick up a command of a queue it holds.
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, chunks), [&](const tbb::blocked_range<size_t>& r) {
            const size_t begin = r.begin() * kCopyChunkBytes;
            const size_t end = std::min(length, r.end() * kCopyChunkBytes);
            tsln::kl::stream_copy(target + begin, source + begin, end - begin);
        });
    });
}

namespace {

// Freed blocks kept for reuse. A render allocates frame-sized intermediates every frame; reusing a
// block spares the page faults of fresh memory. Bounded in bytes and in count; the oldest go first.
// The bound holds every block of one render of an 8K float frame (about half a GiB each: source,
// destination and the chain's intermediates), so that such renders, too, reuse their memory.
class StoragePool {
  public:
    static constexpr size_t alignment = 64;
    static constexpr size_t granule = 4096;
    static constexpr size_t huge_page = size_t(2) << 20;
    static constexpr size_t max_bytes = size_t(4) << 30;
    static constexpr size_t max_blocks = 64;

    static StoragePool& instance() {
        static StoragePool* pool = new StoragePool;  // outlives every resource, also at exit
        return *pool;
    }

    // Lengths 1 to 4096 give 4096, and 4097 gives 8192. Nearby lengths thus share a size, which
    // matters because acquire reuses a block on an exact match only.
    static size_t block_size(size_t length) { return (length + granule - 1) / granule * granule; }

    // `size` must come from block_size. The search starts at the block returned last, and the lock
    // is dropped before any fresh allocation. Neither a reused nor a fresh block is cleared.
    std::byte* acquire(size_t size) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
                if (it->size == size) {
                    std::byte* data = it->data;
                    pooled_bytes_ -= size;
                    // A reverse iterator's base() is one element further on, so the step by
                    // std::next makes base() point at the block just found.
                    blocks_.erase(std::next(it).base());
                    return data;
                }
            }
        }
        // aligned_alloc wants a size that is a multiple of the alignment; block_size's multiples
        // of 4096 satisfy that for 64.
        if (size < huge_page) return static_cast<std::byte*>(std::aligned_alloc(alignment, size));
        // A frame-sized block sits on huge-page boundaries and asks for huge pages, so that fresh
        // memory is faulted in 2 MiB at a time rather than 4 KiB.
        const size_t rounded = (size + huge_page - 1) / huge_page * huge_page;
        // A request of 3 MiB allocates 4 MiB here, yet the pool goes on knowing the block by its 3
        // MiB, the size acquire compares.
        auto* data = static_cast<std::byte*>(std::aligned_alloc(huge_page, rounded));
        if (data) ::madvise(data, rounded, MADV_HUGEPAGE);  // advice only: without it the pages are small
        return data;
    }

    // Takes ownership of `data`; `size` must be the value it was acquired with, or a later acquire
    // would hand out a block of the wrong size.
    void give_back(std::byte* data, size_t size) {
        // Such a block can't fit the bound even in an empty pool, so it is freed without evicting
        // the others.
        if (size > max_bytes) {
            std::free(data);
            return;
        }
        // Evicted blocks are gathered under the lock and freed after it, so other threads don't
        // wait for the system to take back large blocks.
        std::deque<Block> evicted;
        {
            std::lock_guard lock(mutex_);
            // With 64 blocks held, the oldest leaves before the new one enters, so the count stays
            // at 64.
            while (!blocks_.empty() && (pooled_bytes_ + size > max_bytes || blocks_.size() >= max_blocks)) {
                evicted.push_back(blocks_.front());
                pooled_bytes_ -= blocks_.front().size;
                blocks_.pop_front();
            }
            blocks_.push_back({data, size});
            pooled_bytes_ += size;
        }
        for (auto& b : evicted) std::free(b.data);
    }

  private:
    struct Block {
        std::byte* data;
        size_t size;
    };
    std::mutex mutex_;
    std::deque<Block> blocks_;
    // Sum of the sizes in blocks_; both change together under mutex_.
    size_t pooled_bytes_ = 0;
};

}  // namespace

bool Storage::allocate(size_t length) {
    // The upper limit also keeps the rounding in block_size and acquire from overflowing.
    if (length == 0 || length > (size_t(1) << 48)) return false;
    data_ = StoragePool::instance().acquire(StoragePool::block_size(length));
    if (!data_) return false;
    // Set only on success, since the destructor works out the block's pool size from it. Call
    // allocate once per object: a second call would replace data_ without returning the first
    // block.
    length_ = length;
    return true;
}

Storage::~Storage() {
    if (data_) StoragePool::instance().give_back(data_, StoragePool::block_size(length_));
}

ResourceMemory::ResourceMemory(Device* device, StorageMode mode, CPUCacheMode cache, size_t length)
    : device_(device), storage_mode_(mode), cpu_cache_mode_(cache) {
    // The budget is asked before the memory is taken. A refusal, or a failed allocation below,
    // doesn't throw; it leaves valid() false, and charged_ stays true only while a refund is still
    // owed.
    if (!device_->charge(length)) return;
    charged_ = true;
    if (!storage_.allocate(length)) {
        device_->refund(length);
        charged_ = false;
    }
}

ResourceMemory::~ResourceMemory() {
    // On success storage_ holds exactly the length that was charged. Its block goes back to the
    // pool after this body, when the member is destroyed.
    if (charged_) device_->refund(storage_.length());
}

namespace {
// One level of one slice: the descriptor's arrayLength and mipmapLevelCount don't count, in line
// with Texture reporting 1 for both.
size_t texture_bytes(const TextureDescriptor& d) {
    return bytes_per_pixel(d.pixelFormat()) * d.width() * d.height() * d.depth();
}
}  // namespace

// The `mtl::` is needed because the member function bytes_per_pixel hides the free one. If no
// memory was granted, the object still exists and device_storage() is null.
Texture::Texture(Device* device, const TextureDescriptor& d)
    : type_(d.textureType()),
      format_(d.pixelFormat()),
      width_(d.width()),
      height_(d.height()),
      depth_(d.depth()),
      bytes_per_pixel_(mtl::bytes_per_pixel(d.pixelFormat())),
      usage_(d.usage()),
      memory_(device, d.storageMode(), d.cpuCacheMode(), texture_bytes(d)) {}

void Texture::check_region(const Region& r, size_t level, size_t slice, const char* operation) const {
    // Compares against the space left instead of adding origin and size, which could wrap around.
    // In a texture 100 wide, x = 90 with width 20 fails since 20 > 10; the origin test comes first
    // so that the subtraction can't go below zero.
    const bool inside = r.origin.x <= width_ && r.size.width <= width_ - r.origin.x &&
                        r.origin.y <= height_ && r.size.height <= height_ - r.origin.y &&
                        r.origin.z <= depth_ && r.size.depth <= depth_ - r.origin.z;
    if (!inside) throw ValidationError(std::string(operation) + ": region outside the texture");
    if (level != 0 || slice != 0) throw ValidationError(std::string(operation) + ": no such level or slice");
}

namespace {
// Row-by-row copy between a texture region and packed host rows.
template <class RowCopy>
void for_each_row(const Texture& t, const Region& r, size_t bytesPerRow, size_t bytesPerImage,
                  RowCopy&& copy) {
    const size_t row_bytes = r.size.width * t.bytes_per_pixel();
    // Zero means that the host's images follow each other without a gap.
    if (bytesPerImage == 0) bytesPerImage = bytesPerRow * r.size.height;
    for (size_t z = 0; z < r.size.depth; ++z) {
        for (size_t y = 0; y < r.size.height; ++y) {
            // In a 10-wide texture of 4-byte texels, row 1 of a region at (2, 3) starts at 4 * 40
            // + 2 * 4 = 168. The host offset counts from the region's own first texel, so there it
            // is just bytesPerRow.
            const size_t texel_offset = (r.origin.z + z) * t.bytes_per_image() +
                                        (r.origin.y + y) * t.bytes_per_row() +
                                        r.origin.x * t.bytes_per_pixel();
            copy(t.device_storage() + texel_offset, z * bytesPerImage + y * bytesPerRow, row_bytes);
        }
    }
}

// The bytes of a region of whole images packed as the texture packs them, else 0.
size_t whole_block(const Texture& t, const Region& r, size_t bytesPerRow, size_t bytesPerImage) {
    if (r.origin.x != 0 || r.origin.y != 0 || r.size.width != t.width() || r.size.height != t.height())
        return 0;
    if (bytesPerRow != t.bytes_per_row()) return 0;
    // The image stride matters only from the second image on, and 0 already means tightly packed.
    if (r.size.depth > 1 && bytesPerImage != 0 && bytesPerImage != t.bytes_per_image()) return 0;
    return r.size.depth * t.bytes_per_image();
}

// Run after check_region, which has bounded the region's size. A region 100 texels wide in
// RGBA16Float needs a bytesPerRow of at least 800.
void check_host_rows(const Texture& t, const Region& r, size_t bytesPerRow, size_t bytesPerImage,
                     const char* operation) {
    if (t.storageMode() == StorageMode::Private)
        throw ValidationError(std::string(operation) + ": the host cannot access private storage");
    if (bytesPerRow < r.size.width * t.bytes_per_pixel())
        throw ValidationError(std::string(operation) + ": bytesPerRow shorter than a row of the region");
    if (bytesPerImage != 0 && r.size.depth > 1 && bytesPerImage < bytesPerRow * r.size.height)
        throw ValidationError(std::string(operation) + ": bytesPerImage shorter than an image of the region");
}
}  // namespace

void Texture::replaceRegion(const Region& region, size_t level, size_t slice, const void* bytes,
                            size_t bytesPerRow, size_t bytesPerImage) {
    check_region(region, level, slice, "replaceRegion");
    check_host_rows(*this, region, bytesPerRow, bytesPerImage, "replaceRegion");
    if (!bytes) throw ValidationError("replaceRegion: no bytes");
    const auto* source = static_cast<const std::byte*>(bytes);
    // Matching layouts allow a single copy, which copy_bytes may spread over threads; the row loop
    // below stays on the calling thread.
    if (const size_t n = whole_block(*this, region, bytesPerRow, bytesPerImage))
        return copy_bytes(device_storage() + region.origin.z * bytes_per_image(), source, n);
    for_each_row(*this, region, bytesPerRow, bytesPerImage, [&](std::byte* texels, size_t offset, size_t n) {
        std::memcpy(texels, source + offset, n);
    });
}

void Texture::replaceRegion(const Region& region, size_t level, const void* bytes, size_t bytesPerRow) {
    replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
}

void Texture::getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region,
                       size_t level, size_t slice) const {
    check_region(region, level, slice, "getBytes");
    check_host_rows(*this, region, bytesPerRow, bytesPerImage, "getBytes");
    if (!bytes) throw ValidationError("getBytes: no bytes");
    auto* target = static_cast<std::byte*>(bytes);
    // The same shortcut as in replaceRegion, with the texture as the source.
    if (const size_t n = whole_block(*this, region, bytesPerRow, bytesPerImage))
        return copy_bytes(target, device_storage() + region.origin.z * bytes_per_image(), n);
    for_each_row(*this, region, bytesPerRow, bytesPerImage, [&](std::byte* texels, size_t offset, size_t n) {
        std::memcpy(target + offset, texels, n);
    });
}

void Texture::getBytes(void* bytes, size_t bytesPerRow, const Region& region, size_t level) const {
    getBytes(bytes, bytesPerRow, 0, region, level, 0);
}

namespace {

constexpr size_t kFloatTexelBytes = 4 * sizeof(float);

// Shared gate of write_float_rows and read_float_rows; both call it before touching memory, as
// their row loops do no checks of their own.
void check_float_rows(const Texture& t, size_t width, size_t height, const char* operation) {
    if (t.pixelFormat() != PixelFormat::RGBA32Float && t.pixelFormat() != PixelFormat::RGBA16Float)
        throw ValidationError(std::string(operation) + ": not a texture of RGBA floats");
    if (t.textureType() != TextureType::Type2D)
        throw ValidationError(std::string(operation) + ": not a 2D texture");
    t.check_region(region_make_3d(0, 0, 0, width, height, 1), 0, 0, operation);
    if (t.storageMode() == StorageMode::Private)
        throw ValidationError(std::string(operation) + ": the host cannot access private storage");
}

// Rows [0, height) through `row(y)`, a frame's rows in bands of about a copy chunk over the cores.
template <class Row>
void for_rows(size_t height, size_t row_length, Row&& row) {
    if (row_length * height < kParallelCopyBytes) {
        for (size_t y = 0; y < height; ++y) row(y);
        return;
    }
    // Grain size in rows: at 1920 texels a row has 30720 bytes, which gives 1048576 / 30720 = 34
    // rows. A row longer than a chunk would give 0, which TBB doesn't accept, hence the minimum of
    // 1.
    const size_t band = std::max<size_t>(1, kCopyChunkBytes / std::max<size_t>(row_length, 1));
    // Isolated: a thread waiting for its rows must not pick up a command of a queue it holds.
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, height, band),
                          [&](const tbb::blocked_range<size_t>& r) {
                              for (size_t y = r.begin(); y < r.end(); ++y) row(y);
                          });
    });
}

}  // namespace

// With a negative row_bytes, `rows` points at the row highest in memory: for -64, rows 0, 1 and 2
// lie at offsets 0, -64 and -128.
void write_float_rows(Texture& texture, const void* rows, ptrdiff_t row_bytes, size_t width, size_t height) {
    check_float_rows(texture, width, height, "write_float_rows");
    if (!rows) throw ValidationError("write_float_rows: no bytes");
    const auto* source = static_cast<const std::byte*>(rows);
    std::byte* texels = texture.device_storage();
    const size_t texel_row = texture.bytes_per_row();
    if (texture.pixelFormat() == PixelFormat::RGBA32Float) {
        for_rows(height, width * kFloatTexelBytes, [&](size_t y) {
            // The cast keeps the product signed; a size_t times a negative stride would be
            // computed as unsigned.
            tsln::kl::stream_copy(texels + y * texel_row, source + ptrdiff_t(y) * row_bytes,
                                  width * kFloatTexelBytes);
        });
        return;
    }
    // Asked once for all rows. The f16c variant may run only on a processor that has those
    // instructions.
    const bool hardware = tsln::kl::processor::has_f16c();
    // The length passed is that of the float row, so the 4 MiB threshold applies to the host side,
    // twice the size of the halves. The converters take a count of components, four per texel.
    for_rows(height, width * kFloatTexelBytes, [&](size_t y) {
        auto* to = reinterpret_cast<uint16_t*>(texels + y * texel_row);
        const auto* from = reinterpret_cast<const float*>(source + ptrdiff_t(y) * row_bytes);
        if (hardware)
            tsln::kl::halves_from_floats_f16c(to, from, width * 4);
        else
            tsln::kl::halves_from_floats(to, from, width * 4);
    });
}

// Mirrors write_float_rows. Rows are written concurrently, so the strides must be at least width *
// 16 bytes in magnitude, or neighbouring rows would overlap.
void read_float_rows(const Texture& texture, void* rows, ptrdiff_t row_bytes, size_t width, size_t height) {
    check_float_rows(texture, width, height, "read_float_rows");
    if (!rows) throw ValidationError("read_float_rows: no bytes");
    auto* target = static_cast<std::byte*>(rows);
    const std::byte* texels = texture.device_storage();
    const size_t texel_row = texture.bytes_per_row();
    if (texture.pixelFormat() == PixelFormat::RGBA32Float) {
        for_rows(height, width * kFloatTexelBytes, [&](size_t y) {
            tsln::kl::stream_copy(target + ptrdiff_t(y) * row_bytes, texels + y * texel_row,
                                  width * kFloatTexelBytes);
        });
        return;
    }
    const bool hardware = tsln::kl::processor::has_f16c();
    for_rows(height, width * kFloatTexelBytes, [&](size_t y) {
        auto* to = reinterpret_cast<float*>(target + ptrdiff_t(y) * row_bytes);
        const auto* from = reinterpret_cast<const uint16_t*>(texels + y * texel_row);
        if (hardware)
            tsln::kl::floats_from_halves_f16c(to, from, width * 4);
        else
            tsln::kl::floats_from_halves(to, from, width * 4);
    });
}

// length_ keeps the requested length even if the allocation was refused; device_storage() is null
// in that case.
Buffer::Buffer(Device* device, size_t length, ResourceOptions options)
    : length_(length), memory_(device, storage_mode_of(options), cpu_cache_mode_of(options), length) {}

}  // namespace tamsolen::mtl
