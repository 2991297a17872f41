/*
 * Checks how texture descriptions become native textures and how pixel data gets in and out of
 * them. Descriptions come from desc(), go through TextureHolder::Make or make(), and are then
 * judged by the native object's properties or by bytes read back. Tests about limits, storage or
 * failed allocation install their own device list first and make queues from it; the
 * TextureHolderTest cases use the queue and device of the shared fixture. Creation reports failure
 * by throwing, which memory_error_of turns into text to compare, while get_contents and
 * copy_to_device return an Error that is true in a condition when something went wrong.
 */
#include "gpu/texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "gpu/metal/texture_holder.h"
#include "gpu_fixture.h"
#include "metallib/half.h"
#include "mtl/command.h"
#include "mtl/device.h"

using namespace tamsolen;

namespace {

// The defaults describe a 2D rgba32float read_write texture, so a test spells out only what it
// varies. Four channels are fixed here: a 2 by 2 texture then holds 16 components, which is 64
// bytes as rgba32float.
TextureDesc desc(size_t width, size_t height, size_t depth = 1,
                 TextureDesc::PixelFormat format = TextureDesc::rgba32float,
                 TextureDesc::Type type = TextureDesc::i2d,
                 MemoryDesc::MemFlags flags = MemoryDesc::read_write) {
    TextureDesc d;
    d.width = width;
    d.height = height;
    d.depth = depth;
    d.channels = 4;
    d.pixel_format = format;
    d.type = type;
    d.mem_flags = flags;
    return d;
}

// The holder hands out its texture as an opaque handle; texture_of gives back the native type,
// whose storage mode, usage and format can be queried.
mtl::Texture* native(const std::shared_ptr<TextureHolder>& t) {
    return metal::texture_of(t->get_memory());
}

using test::memory_error_of;

using TextureHolderTest = test::QueueFixture;

}  // namespace

TEST(TextureDesc, HashAndEqualityIgnoreTheLabel) {
    TextureDesc a = desc(1920, 1080);
    // The literal pins the hash itself, so a changed formula fails here even if equal descriptions
    // still hash alike.
    EXPECT_EQ(a.get_hash(), 29210801114u);
    TextureDesc b = a;
    b.label = "another";
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_EQ(a.get_hash(), b.get_hash());
    // Memory flags, unlike the label, are part of a description's identity.
    b.mem_flags = MemoryDesc::device_only;
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
}

TEST(TextureDesc, LengthCountsBytesPerComponent) {
    struct Case {
        TextureDesc::PixelFormat format;
        size_t bytes;
    };
    const Case cases[] = {{TextureDesc::rgba16float, 2}, {TextureDesc::rgba32float, 4},
                          {TextureDesc::rgba8uint, 1},   {TextureDesc::rgba16uint, 2},
                          {TextureDesc::rgba32uint, 4},  {TextureDesc::rgba8unorm, 1}};
    for (const auto& c : cases) EXPECT_EQ(bytes_per_component(c.format), c.bytes);
}

// The size limit depends on the device's GPU families and on the texture type; nothing is
// allocated for a description past it.
TEST(TextureLimits, LimitFollowsTheFamiliesAndTypes) {
    // The device list has to be in place before MTLCopyAllDevices, since the queues and contexts
    // below are built from what it returns. Each device gets a single family, so a difference
    // between their limits can come only from that.
    mtl::configure_devices(
        {{"old", 1, true, {mtl::GPUFamily::Mac1}}, {"new", 2, true, {mtl::GPUFamily::Apple4}}});
    auto devices = mtl::MTLCopyAllDevices();
    auto old_queue = mtl::adopt(devices[0]->newCommandQueue());
    auto new_queue = mtl::adopt(devices[1]->newCommandQueue());
    metal::Context old_context(old_queue.get()), new_context(new_queue.get());
    EXPECT_EQ(old_context.get_texture_info(TextureDesc::i2d).width, 8192u);
    // These queries read width, height or depth in turn, even for a 1D or 2D type, so the limit
    // has to be filled in for the dimensions a type does not use as well.
    EXPECT_EQ(old_context.get_texture_info(TextureDesc::i1d).height, 8192u);
    EXPECT_EQ(new_context.get_texture_info(TextureDesc::i2d).depth, 16384u);
    EXPECT_EQ(new_context.get_texture_info(TextureDesc::i3d).width, 2048u);
    EXPECT_EQ(old_context.get_texture_info(TextureDesc::i3d).height, 2048u);

    const std::string limit = "GPU runtime error: image size limit. \r\n";
    // Each refused description breaks the limit in one dimension and by exactly one: width 8193
    // against 8192, height 16385 against 16384, depth 2049 against 2048. A check that skips a
    // dimension or is off by one fails here.
    EXPECT_EQ(memory_error_of([&] { TextureHolder::Make(old_queue.get(), desc(8193, 16)); }), limit);
    EXPECT_EQ(memory_error_of([&] { TextureHolder::Make(new_queue.get(), desc(16, 16385)); }), limit);
    EXPECT_EQ(memory_error_of([&] {
                  TextureHolder::Make(new_queue.get(),
                                      desc(16, 16, 2049, TextureDesc::rgba16float, TextureDesc::i3d));
              }),
              limit);
    EXPECT_EQ(devices[0]->currentAllocatedSize() + devices[1]->currentAllocatedSize(), 0u);
    // The limit is inclusive: a side of exactly 8192 is accepted on the device that refuses 8193.
    EXPECT_NO_THROW(TextureHolder::Make(old_queue.get(), desc(8192, 1)));
}

TEST(TextureLimits, AllocationFailureIsAMemoryException) {
    mtl::configure_devices({{"tiny", 1, true, {}, 1000}});
    auto queue = mtl::adopt(mtl::MTLCreateSystemDefaultDevice()->newCommandQueue());
    // The texture needs 16 * 16 * 4 * 4 = 4096 bytes, more than the 1000 this device is configured
    // with, while its sides are far below the size limit. The error therefore comes from the
    // allocation and has a different text.
    EXPECT_EQ(memory_error_of([&] { TextureHolder::Make(queue.get(), desc(16, 16)); }),
              "Unable to create texture");
    EXPECT_EQ(memory_error_of([&] { TextureHolder::Make(nullptr, desc(16, 16)); }), "No command queue");
}

TEST(TextureStorage, StorageModeFollowsUnifiedMemoryAndFlag8) {
    mtl::configure_devices({{"unified", 1, true, {}}, {"discrete", 2, false, {}}});
    auto devices = mtl::MTLCopyAllDevices();
    auto unified = mtl::adopt(devices[0]->newCommandQueue());
    auto discrete = mtl::adopt(devices[1]->newCommandQueue());
    struct Case {
        const void* queue;
        MemoryDesc::MemFlags flags;
        mtl::StorageMode mode;
        mtl::TextureUsage usage;
    };
    // Without bit 8 the mode depends on the device: Shared with unified memory, Managed without.
    // With the bit set it is Private on both, also when another bit is set beside it, as in 9 = 8
    // + 1. Usage is Metal's bit mask, where 1 is shader read, 2 shader write and 4 render target.
    const Case cases[] = {
        {unified.get(), MemoryDesc::read_write, mtl::StorageMode::Shared, 3},
        {discrete.get(), MemoryDesc::read_write, mtl::StorageMode::Managed, 3},
        {unified.get(), MemoryDesc::device_only, mtl::StorageMode::Private, 7},
        {discrete.get(), MemoryDesc::MemFlags(9), mtl::StorageMode::Private, 7},
        {unified.get(), MemoryDesc::MemFlags(2), mtl::StorageMode::Shared, 1},
    };
    for (const auto& c : cases) {
        auto t =
            TextureHolder::Make(c.queue, desc(4, 4, 1, TextureDesc::rgba32float, TextureDesc::i2d, c.flags));
        EXPECT_EQ(native(t)->storageMode(), c.mode) << c.flags;
        EXPECT_EQ(native(t)->usage(), c.usage) << c.flags;
    }
}

TEST_F(TextureHolderTest, CreatesEveryPixelFormatAndType) {
    struct Case {
        TextureDesc d;
        mtl::PixelFormat format;
        mtl::TextureType type;
    };
    // The pairs are not all one name to its twin: rgba8uint becomes the sRGB normalized format,
    // while rgba8unorm becomes the plain normalized one.
    const Case cases[] = {
        {desc(8, 8, 1, TextureDesc::rgba16float), mtl::PixelFormat::RGBA16Float, mtl::TextureType::Type2D},
        {desc(8, 1, 1, TextureDesc::rgba32float, TextureDesc::i1d), mtl::PixelFormat::RGBA32Float,
         mtl::TextureType::Type1D},
        {desc(8, 8, 1, TextureDesc::rgba8uint), mtl::PixelFormat::RGBA8Unorm_sRGB, mtl::TextureType::Type2D},
        {desc(8, 8, 1, TextureDesc::rgba8unorm), mtl::PixelFormat::RGBA8Unorm, mtl::TextureType::Type2D},
        {desc(4, 4, 4, TextureDesc::rgba16uint, TextureDesc::i3d), mtl::PixelFormat::RGBA16Uint,
         mtl::TextureType::Type3D},
        {desc(8, 8, 1, TextureDesc::rgba32uint), mtl::PixelFormat::RGBA32Uint, mtl::TextureType::Type2D},
    };
    for (const auto& c : cases) {
        auto t = c.d.make(q());
        EXPECT_EQ(native(t)->pixelFormat(), c.format);
        EXPECT_EQ(native(t)->textureType(), c.type);
        EXPECT_EQ(t->get_desc(), c.d);
        // The command queue is reachable only through the Metal holder's context, hence the
        // downcast from the general holder.
        EXPECT_EQ(static_cast<const metal::TextureHolder&>(*t).get_context().get_command_queue(), q());
    }
    // A format value outside the table above fails with the same text as a failed allocation, so
    // the message alone does not tell the two causes apart.
    EXPECT_EQ(memory_error_of([&] { TextureHolder::Make(q(), desc(4, 4, 1, TextureDesc::PixelFormat(7))); }),
              "Unable to create texture");
}

TEST_F(TextureHolderTest, HostDataIsUploadedWhenMakeReturns) {
    std::vector<float> data(3 * 2 * 4);
    // Each component gets its own value, so swapped rows, pixels or channels cannot go unnoticed.
    std::iota(data.begin(), data.end(), 0.5f);
    TextureDesc d = desc(3, 2);
    d.label = "upload";
    auto t = TextureHolder::Make(q(), d, data.data());
    EXPECT_EQ(t->get_desc().label, "upload");
    std::vector<float> back;
    // The vector goes in empty and get_contents sizes it to the texture. Nothing waits between
    // Make and this read, so the upload must be complete by then.
    ASSERT_FALSE(t->get_contents(back));
    EXPECT_EQ(back, data);
}

TEST_F(TextureHolderTest, DeviceBufferDataIsCopiedWhenMakeReturns) {
    std::vector<float> data(4 * 4 * 4);
    std::iota(data.begin(), data.end(), 1.0f);
    auto buffer =
        mtl::adopt(device->newBufferWithBytes(data.data(), data.size() * 4, mtl::ResourceStorageModePrivate));
    // With the last argument true, the data pointer is really a buffer handle squeezed through the
    // float pointer parameter, not the address of any floats.
    auto t = TextureHolder::Make(q(), desc(4, 4), reinterpret_cast<const float*>(buffer.get()), true);
    std::vector<float> back;
    ASSERT_FALSE(t->get_contents(back));
    EXPECT_EQ(back, data);
}

TEST_F(TextureHolderTest, HostDataReachesADeviceOnlyTexture) {
    std::vector<float> data(2 * 2 * 4);
    std::iota(data.begin(), data.end(), 3.0f);
    auto t = TextureHolder::Make(
        q(), desc(2, 2, 1, TextureDesc::rgba32float, TextureDesc::i2d, MemoryDesc::device_only), data.data());
    // A device_only texture refuses get_contents, so its content is fetched by a device copy into
    // a shared buffer that the CPU can map. The memory is compared right away, which requires
    // copy_to_device to return only after the copy is done.
    auto target = mtl::adopt(device->newBufferWithLength(data.size() * 4, mtl::ResourceStorageModeShared));
    ASSERT_FALSE(t->copy_to_device(target.get()));
    EXPECT_EQ(std::memcmp(target->contents(), data.data(), data.size() * 4), 0);
}

TEST_F(TextureHolderTest, ReadBackRefusesWrongFormatShortBufferAndPrivateStorage) {
    auto t = TextureHolder::Make(q(), desc(2, 2));
    // The texture takes 2 * 2 * 4 * 4 = 64 bytes, so this buffer is one byte short. The 0x77 fill
    // reveals a partial copy made before the refusal.
    std::vector<uint8_t> target(t->get_length() - 1, 0x77);
    Error short_buffer = t->get_contents(target.data(), target.size());
    EXPECT_EQ(short_buffer.value(), 503);
    EXPECT_EQ(short_buffer.message(), "Texture length greater then buffer length");
    for (auto b : target) ASSERT_EQ(b, 0x77);

    auto bytes = TextureHolder::Make(q(), desc(2, 2, 1, TextureDesc::rgba8uint));
    // The buffer now has 64 bytes for a texture of 16, so length cannot be the reason and the
    // format check alone must refuse.
    Error format = bytes->get_contents(target.data(), target.size() + 1);
    EXPECT_EQ(format.value(), 300);
    EXPECT_EQ(format.message(), "Texture should be rgba16float, rgba32float");

    auto hidden = TextureHolder::Make(
        q(), desc(2, 2, 1, TextureDesc::rgba32float, TextureDesc::i2d, MemoryDesc::device_only));
    // The vector starts with one element and must keep it: the refusal has to come before the
    // vector is resized.
    std::vector<float> floats{1.0f};
    EXPECT_EQ(hidden->get_contents(floats).value(), 505);
    EXPECT_EQ(floats, std::vector<float>{1.0f});
}

TEST_F(TextureHolderTest, ReadBackOfHalfTexturesGivesTheStoredHalves) {
    const uint16_t tenth = tsln::kl::float_to_half(0.1f);
    std::vector<uint16_t> halves(2 * 2 * 4, tenth);
    // Make takes the bytes as already being in the texture's format and converts nothing, which is
    // why halves travel through a float pointer.
    auto t = TextureHolder::Make(q(), desc(2, 2, 1, TextureDesc::rgba16float),
                                 reinterpret_cast<const float*>(halves.data()));
    EXPECT_EQ(t->get_length(), 32u);
    std::vector<float> raw;
    ASSERT_FALSE(t->get_contents(raw));
    // The 32 bytes come back as 8 floats, each carrying two packed halves rather than a usable
    // number. The first half is copied out by memcpy, because reading it through a cast pointer
    // would break the aliasing rules.
    ASSERT_EQ(raw.size(), 8u);
    uint16_t first;
    std::memcpy(&first, raw.data(), 2);
    EXPECT_EQ(tsln::kl::half_to_float(first), 0.0999755859375f);
}

TEST_F(TextureHolderTest, CopyToDeviceChecksFormatTargetAndLength) {
    auto half = TextureHolder::Make(q(), desc(2, 2, 1, TextureDesc::rgba16float));
    auto buffer = mtl::adopt(device->newBufferWithLength(64, mtl::ResourceStorageModeShared));
    // 64 bytes are more than the 32 this texture needs, so only its format can cause the refusal.
    Error format = half->copy_to_device(buffer.get());
    EXPECT_EQ(format.value(), 300);
    EXPECT_EQ(format.message(), "Texture should be rgba32float");

    auto t = TextureHolder::Make(q(), desc(2, 2));
    Error none = t->copy_to_device(nullptr);
    EXPECT_EQ(none.value(), 503);
    EXPECT_EQ(none.message(), "Target buffer isundefined");

    // One byte less than the 64 needed. All 63 must keep their fill, so the length has to be
    // checked before anything is copied.
    auto short_buffer = mtl::adopt(device->newBufferWithLength(63, mtl::ResourceStorageModeShared));
    std::memset(short_buffer->contents(), 0x42, 63);
    EXPECT_EQ(t->copy_to_device(short_buffer.get()).value(), 503);
    for (size_t i = 0; i < 63; ++i) ASSERT_EQ(static_cast<uint8_t*>(short_buffer->contents())[i], 0x42);
}

TEST_F(TextureHolderTest, WrappingMapsNativeFormatsAndRefusesOthers) {
    // Builds a 5 by 3 native texture outside any holder. The returned reference owns it, so its
    // retain count starts at 1 and the changes below show what a holder adds or gives back.
    auto make_native = [&](mtl::PixelFormat format, mtl::TextureType type) {
        mtl::TextureDescriptor d;
        d.setPixelFormat(format);
        d.setTextureType(type);
        d.setWidth(5);
        d.setHeight(3);
        return mtl::adopt(device->newTextureWithDescriptor(d));
    };
    auto bgra = make_native(mtl::PixelFormat::BGRA8Unorm, mtl::TextureType::Type2D);
    auto wrapped = TextureHolder::Make(q(), bgra.get());
    EXPECT_EQ(wrapped->get_pixel_format(), TextureDesc::rgba8uint);
    EXPECT_EQ(wrapped->get_width(), 5u);
    EXPECT_EQ(wrapped->get_height(), 3u);
    // Wrapping shares the native texture instead of copying it: the holder adds one retain, giving
    // 2, and drops it when it is destroyed.
    EXPECT_EQ(wrapped->get_memory(), bgra.get());
    EXPECT_EQ(bgra->retainCount(), 2);
    wrapped.reset();
    EXPECT_EQ(bgra->retainCount(), 1);

    auto r32 = make_native(mtl::PixelFormat::R32Float, mtl::TextureType::Type2D);
    EXPECT_EQ(memory_error_of([&] { TextureHolder::Make(q(), r32.get()); }),
              "Unsupported texture pixel format");
    auto array = make_native(mtl::PixelFormat::RGBA32Float, mtl::TextureType::Type2DArray);
    EXPECT_EQ(memory_error_of([&] { TextureHolder::Make(q(), array.get()); }), "Unsupported texture type");
    // A refused wrap must leave no retain behind, or the texture would outlive its owner.
    EXPECT_EQ(array->retainCount(), 1);

    // The cast selects the overload that wraps a handle. A null handle is not an error there: it
    // gives a holder with no texture and a description of zero width and height.
    auto empty = TextureHolder::Make(q(), static_cast<const void*>(nullptr));
    EXPECT_EQ(empty->get_memory(), nullptr);
    EXPECT_EQ(empty->get_desc(), desc(0, 0));
}

TEST_F(TextureHolderTest, EveryTextureIsReleasedWithItsLastHolder) {
    {
        auto a = TextureHolder::Make(q(), desc(16, 16));
        auto b = TextureHolder::Make(q(), a->get_memory());
        auto c = desc(4, 4, 4, TextureDesc::rgba16float, TextureDesc::i3d, MemoryDesc::device_only).make(q());
        // Three holders but two native textures, since b wraps the one that a created.
        EXPECT_EQ(mtl::live_count(mtl::ObjectKind::texture), 2u);
        a.reset();  // b still holds the first native texture
        EXPECT_EQ(mtl::live_count(mtl::ObjectKind::texture), 2u);
    }
    EXPECT_EQ(mtl::live_count(mtl::ObjectKind::texture), 0u);
    EXPECT_EQ(device->currentAllocatedSize(), 0u);
}
