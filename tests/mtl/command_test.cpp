/*
 * Drives command buffers, blit encoders and queue observers on the default device. The normal path
 * is queue, command buffer, one encoder, endEncoding, commit, then waitUntilCompleted; the tests
 * check what that order produces and that breaking it throws ValidationError. Textures here are
 * private, so their contents travel in and out through shared buffers. Live object counts show
 * when a command buffer lets go of what it holds.
 */
#include "mtl/command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "mtl/device.h"

using namespace tamsolen::mtl;

namespace {

struct Fixture : ::testing::Test {
    Device* device = MTLCreateSystemDefaultDevice();
    Ref<CommandQueue> queue = adopt(device->newCommandQueue());

    Ref<Texture> texture(size_t width, size_t height) {
        TextureDescriptor d;
        d.setPixelFormat(PixelFormat::RGBA32Float);
        d.setWidth(width);
        d.setHeight(height);
        d.setStorageMode(StorageMode::Private);
        return adopt(device->newTextureWithDescriptor(d));
    }
    Ref<Buffer> buffer(size_t length, uint8_t fill) {
        auto b = adopt(device->newBufferWithLength(length, ResourceStorageModeShared));
        std::memset(b->contents(), fill, length);
        return b;
    }
};

using MtlCommands = Fixture;

}  // namespace

TEST_F(MtlCommands, BlitsRoundTripThroughPrivateTextures) {
    auto t = texture(4, 2);
    auto source = buffer(4 * 2 * 16, 0);
    auto* floats = static_cast<float*>(source->contents());
    std::iota(floats, floats + 32, 0.0f);
    // Filled with 0xff so that a blit that wrote nothing could not pass the final comparison. One
    // row is 4 texels of 16 bytes, 64 bytes, and two rows make the 128 bytes compared.
    auto target = buffer(4 * 2 * 16, 0xff);

    auto commands = queue->commandBuffer();
    auto blit = commands->blitCommandEncoder();
    blit->copyFromBuffer(source.get(), 0, 64, 128, {4, 2, 1}, t.get(), 0, 0, {});
    blit->copyFromTexture(t.get(), 0, 0, {}, {4, 2, 1}, target.get(), 0, 64, 128);
    blit->endEncoding();
    // Encoding alone does not move the status; it changes only once the buffer is committed.
    EXPECT_EQ(commands->status(), CommandBufferStatus::NotEnqueued);
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_EQ(commands->status(), CommandBufferStatus::Completed);
    EXPECT_EQ(std::memcmp(source->contents(), target->contents(), 128), 0);
}

TEST_F(MtlCommands, BlitsOutsideEitherExtentAreRefusedAndWriteNothing) {
    auto t = texture(4, 2);
    // 127 bytes, one short of the 128 that a full 4x2 copy needs, so both directions miss by a
    // single byte.
    auto small = buffer(4 * 2 * 16 - 1, 0x5a);
    auto commands = queue->commandBuffer();
    auto blit = commands->blitCommandEncoder();
    EXPECT_THROW(blit->copyFromTexture(t.get(), 0, 0, {}, {4, 2, 1}, small.get(), 0, 64, 128),
                 ValidationError);
    EXPECT_THROW(blit->copyFromBuffer(small.get(), 0, 64, 128, {4, 2, 1}, t.get(), 0, 0, {}),
                 ValidationError);
    // The buffer has room for this one 64-byte row; the texture is at fault, since columns 1 to 4
    // run past its last column, 3.
    EXPECT_THROW(blit->copyFromTexture(t.get(), 0, 0, {1, 0, 0}, {4, 1, 1}, small.get(), 0, 64, 64),
                 ValidationError);
    // Offset 64 plus one 64-byte row ends at 128, one byte beyond the buffer.
    EXPECT_THROW(blit->copyFromTexture(t.get(), 0, 0, {}, {4, 1, 1}, small.get(), 64, 64, 64),
                 ValidationError);
    // A stride of 32 bytes cannot hold a row of four 16-byte texels.
    EXPECT_THROW(blit->copyFromTexture(t.get(), 0, 0, {}, {4, 2, 1}, small.get(), 0, 32, 128),
                 ValidationError);
    blit->endEncoding();
    // Committing before the check also catches a refused copy that was queued anyway and would
    // write only when the buffer runs.
    commands->commit();
    for (size_t i = 0; i < small->length(); ++i) ASSERT_EQ(static_cast<uint8_t*>(small->contents())[i], 0x5a);
}

TEST_F(MtlCommands, CommandBufferMisuseIsRefused) {
    auto commands = queue->commandBuffer();
    EXPECT_THROW(commands->waitUntilCompleted(), ValidationError);
    auto blit = commands->blitCommandEncoder();
    // One encoder may be open at a time, and commit is refused while it is. After endEncoding the
    // encoder itself takes no more work.
    EXPECT_THROW(commands->blitCommandEncoder(), ValidationError);
    EXPECT_THROW(commands->commit(), ValidationError);
    blit->endEncoding();
    EXPECT_THROW(blit->synchronizeResource(buffer(4, 0).get()), ValidationError);
    commands->commit();
    EXPECT_THROW(commands->commit(), ValidationError);
    EXPECT_THROW(commands->blitCommandEncoder(), ValidationError);
}

TEST_F(MtlCommands, CommandBuffersKeepTheirResourcesUntilTheyRun) {
    auto commands = queue->commandBuffer();
    {
        auto t = texture(2, 2);
        auto source = buffer(64, 0);
        auto blit = commands->blitCommandEncoder();
        blit->copyFromBuffer(source.get(), 0, 32, 64, {2, 2, 1}, t.get(), 0, 0, {});
        blit->endEncoding();
    }
    // The local references are gone, so the encoded copy held by the command buffer is what keeps
    // the texture alive.
    EXPECT_EQ(live_count(ObjectKind::texture), 1u);
    commands->commit();
    // There is no wait in between, so the references must be dropped by the time commit returns,
    // even though the command buffer still exists.
    EXPECT_EQ(live_count(ObjectKind::texture), 0u);
    EXPECT_EQ(live_count(ObjectKind::buffer), 0u);
}

TEST_F(MtlCommands, ObserversHearOfEachQueueAsItIsDestroyed) {
    std::vector<const CommandQueue*> destroyed;
    // The observer writes to a local vector, so it must be removed before the test ends: the
    // fixture's own queue is destroyed after that vector.
    const auto token = addCommandQueueObserver([&](const CommandQueue* q) { destroyed.push_back(q); });
    Ref<CommandQueue> first = adopt(device->newCommandQueue());
    Ref<CommandQueue> second = adopt(device->newCommandQueue());
    // Taken while the queue is alive and later only compared, not dereferenced.
    const CommandQueue* first_address = first.get();
    Ref<CommandQueue> kept = first;  // a second reference keeps it alive
    first = nullptr;
    EXPECT_TRUE(destroyed.empty());
    kept = nullptr;
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0], first_address);

    removeCommandQueueObserver(token);
    second = nullptr;
    EXPECT_EQ(destroyed.size(), 1u);
}
