/*
 * Checks the device list, the memory budget, storage modes, texture regions and reference counts.
 * A device hands out buffers and textures and answers null when it cannot store one, while wrong
 * host access throws ValidationError. The device list is fixed at its first use in a process, so a
 * test that calls configure_devices needs a process in which no other test has used a device yet.
 * Objects held as raw pointers are released by hand; the others are adopted into a Ref.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mtl/command.h"
#include "mtl/device.h"

using namespace tamsolen::mtl;

namespace {

TextureDescriptor descriptor(PixelFormat format, size_t width, size_t height, size_t depth = 1,
                             TextureType type = TextureType::Type2D, StorageMode mode = StorageMode::Shared) {
    TextureDescriptor d;
    d.setPixelFormat(format);
    d.setTextureType(type);
    d.setWidth(width);
    d.setHeight(height);
    d.setDepth(depth);
    d.setStorageMode(mode);
    return d;
}

}  // namespace

TEST(MtlDevice, DefaultIsOneCpuDeviceWithUnifiedMemory) {
    auto devices = MTLCopyAllDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0], MTLCreateSystemDefaultDevice());
    EXPECT_TRUE(devices[0]->hasUnifiedMemory());
    EXPECT_FALSE(devices[0]->name().empty());
}

TEST(MtlDevice, SeamConfiguresTheListOnlyBeforeFirstUse) {
    // The last field is the device's memory budget in bytes, here 1 MiB, and the list before it
    // names the GPU families the device claims to support.
    DeviceDescription a{"first", 11, false, {GPUFamily::Mac2}, 1 << 20};
    DeviceDescription b{"second", 22, true, {}, 1 << 20};
    configure_devices({a, b});
    auto devices = MTLCopyAllDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->name(), "first");
    EXPECT_EQ(devices[1]->registryID(), 22u);
    EXPECT_FALSE(devices[0]->hasUnifiedMemory());
    EXPECT_TRUE(devices[0]->supportsFamily(GPUFamily::Mac2));
    EXPECT_FALSE(devices[1]->supportsFamily(GPUFamily::Mac2));
    // MTLCopyAllDevices above already counted as first use, so the list can no longer be changed.
    EXPECT_THROW(configure_devices({a}), std::logic_error);
}

TEST(MtlDevice, BudgetRefusesAllocationsAndFreeingGivesItBack) {
    configure_devices({{"small", 1, true, {}, 4096}});
    Device* device = MTLCreateSystemDefaultDevice();
    Buffer* first = device->newBufferWithLength(4000, ResourceStorageModeShared);
    ASSERT_NE(first, nullptr);
    // 4000 of the 4096 bytes are taken, leaving 96. Neither 200 bytes nor an 8x8 texture of
    // 16-byte texels, 1024 bytes, fits, and both are refused with null instead of an exception.
    EXPECT_EQ(device->newBufferWithLength(200, ResourceStorageModeShared), nullptr);
    EXPECT_EQ(device->newTextureWithDescriptor(descriptor(PixelFormat::RGBA32Float, 8, 8)), nullptr);
    first->release();
    EXPECT_EQ(device->currentAllocatedSize(), 0u);
    // A request for exactly the whole budget succeeds, so the limit is inclusive, and it fits only
    // because the release gave all 4000 bytes back.
    Buffer* second = device->newBufferWithLength(4096, ResourceStorageModeShared);
    EXPECT_NE(second, nullptr);
    second->release();
}

TEST(MtlDevice, FreedStorageIsReusedForTheSameSize) {
    Device* device = MTLCreateSystemDefaultDevice();
    Buffer* first = device->newBufferWithLength(1 << 20, ResourceStorageModePrivate);
    std::byte* storage = first->device_storage();
    first->release();
    // 256 * 256 texels of 16 bytes are 1048576 bytes, the same as the freed buffer of 1 << 20. The
    // storage is reused although one is a private buffer and the other a shared texture.
    Texture* texture = device->newTextureWithDescriptor(descriptor(PixelFormat::RGBA32Float, 256, 256));
    EXPECT_EQ(texture->device_storage(), storage);
    texture->release();
}

TEST(MtlDevice, RefusesTexturesItCannotStore) {
    Device* device = MTLCreateSystemDefaultDevice();
    struct Case {
        TextureDescriptor d;
        const char* why;
    };
    TextureDescriptor mipmapped = descriptor(PixelFormat::RGBA32Float, 4, 4);
    mipmapped.setMipmapLevelCount(3);
    // Each entry is meant to break one rule. The two sides of 1 << 40 multiply to 2^80, which does
    // not fit in a size_t, so the size check must notice the overflow and not use a wrapped
    // result. The width 65537 is one more than 2^16.
    const Case cases[] = {
        {descriptor(PixelFormat::Invalid, 4, 4), "no pixel format"},
        {descriptor(PixelFormat::RGBA32Float, 0, 4), "empty"},
        {descriptor(PixelFormat::RGBA32Float, 4, 4, 1, TextureType::Type1D), "1D with rows"},
        {descriptor(PixelFormat::RGBA32Float, 4, 4, 2, TextureType::Type2D), "2D with slices"},
        {descriptor(PixelFormat::RGBA32Float, 4, 4, 1, TextureType::TypeCube), "cube"},
        {descriptor(PixelFormat::RGBA32Float, 4, 4, 1, TextureType::Type2D, StorageMode::Memoryless),
         "memoryless"},
        {mipmapped, "mipmaps"},
        {descriptor(PixelFormat::RGBA32Float, size_t(1) << 40, size_t(1) << 40), "overflowing size"},
        {descriptor(PixelFormat::RGBA32Float, 65537, 1), "wider than a kernel can address"},
    };
    for (const auto& c : cases) EXPECT_EQ(device->newTextureWithDescriptor(c.d), nullptr) << c.why;
}

TEST(MtlStorage, PrivateStorageIsHiddenFromTheHost) {
    Device* device = MTLCreateSystemDefaultDevice();
    auto buffer = adopt(device->newBufferWithLength(64, ResourceStorageModePrivate));
    EXPECT_EQ(buffer->contents(), nullptr);
    EXPECT_EQ(buffer->storageMode(), StorageMode::Private);
    // Managed storage, unlike private, gives the host a pointer to its contents.
    auto shared = adopt(device->newBufferWithLength(64, ResourceStorageModeManaged));
    EXPECT_NE(shared->contents(), nullptr);

    auto texture = adopt(device->newTextureWithDescriptor(
        descriptor(PixelFormat::RGBA32Float, 2, 2, 1, TextureType::Type2D, StorageMode::Private)));
    std::vector<float> texels(16, 1.0f);
    // Region and stride are valid, with 2 texels of 16 bytes making 32 per row, so the private
    // storage mode is the only reason left to refuse.
    EXPECT_THROW(texture->replaceRegion(region_make_3d(0, 0, 0, 2, 2, 1), 0, texels.data(), 32),
                 ValidationError);
    EXPECT_THROW(texture->getBytes(texels.data(), 32, region_make_3d(0, 0, 0, 2, 2, 1), 0), ValidationError);
}

TEST(MtlTexture, RegionsRoundTripInTheirPixelFormat) {
    Device* device = MTLCreateSystemDefaultDevice();
    auto texture = adopt(device->newTextureWithDescriptor(descriptor(PixelFormat::RGBA16Float, 4, 3)));
    EXPECT_EQ(texture->bytes_per_pixel(), 8u);
    std::vector<uint16_t> all(4 * 3 * 4, 0);
    texture->replaceRegion(region_make_3d(0, 0, 0, 4, 3, 1), 0, all.data(), 4 * 8);
    // These are raw 16-bit patterns, not half-float values; they must come back bit for bit,
    // without conversion. Two texels of four channels take 8 bytes each.
    const std::vector<uint16_t> patch = {1, 2, 3, 4, 5, 6, 7, 8};
    texture->replaceRegion(region_make_3d(1, 1, 0, 2, 1, 1), 0, patch.data(), 2 * 8);
    texture->getBytes(all.data(), 4 * 8, region_make_3d(0, 0, 0, 4, 3, 1), 0);
    // The index is (row * 4 + column) * 4 + channel. The patch covers columns 1 and 2 of row 1, so
    // its first value lands at 20 and its last at 27. Index 28 starts column 3, which must still
    // be zero.
    EXPECT_EQ(all[(1 * 4 + 1) * 4], 1);
    EXPECT_EQ(all[(1 * 4 + 2) * 4 + 3], 8);
    EXPECT_EQ(all[(1 * 4 + 3) * 4], 0);
    // Column 3 plus a width of 2 ends at 5, past the width of 4.
    EXPECT_THROW(texture->replaceRegion(region_make_3d(3, 0, 0, 2, 1, 1), 0, patch.data(), 16),
                 ValidationError);
    // A row of four 8-byte texels needs a stride of 32 bytes, not 8.
    EXPECT_THROW(texture->replaceRegion(region_make_3d(0, 0, 0, 4, 1, 1), 0, patch.data(), 8),
                 ValidationError);
}

TEST(MtlObjects, ReleasingTheLastReferenceFreesTexturesAndBuffers) {
    Device* device = MTLCreateSystemDefaultDevice();
    Texture* texture = device->newTextureWithDescriptor(descriptor(PixelFormat::RGBA32Float, 8, 8));
    Buffer* buffer = device->newBufferWithLength(16, ResourceStorageModeShared);
    EXPECT_EQ(live_count(ObjectKind::texture), 1u);
    EXPECT_EQ(live_count(ObjectKind::buffer), 1u);
    // A new object starts with one reference, so this retain and release cancel out and the
    // texture must survive them.
    texture->retain();
    texture->release();
    EXPECT_EQ(live_count(ObjectKind::texture), 1u);
    texture->release();
    buffer->release();
    EXPECT_EQ(live_count(ObjectKind::texture), 0u);
    EXPECT_EQ(live_count(ObjectKind::buffer), 0u);
    // Releasing the objects must also return their bytes to the budget, not just lower the live
    // counts.
    EXPECT_EQ(device->currentAllocatedSize(), 0u);
}
