/*
 * Checks how buffers are created, wrapped, read back and released through MemoryHolder. The
 * factories copy bytes, allocate by length or wrap an existing buffer, and the tests look at the
 * native buffer behind the holder to see its storage mode and reference count. Refused calls are
 * checked by their exact message, and refused read-backs also by an unchanged target.
 */
#include "gpu/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/metal/context.h"
#include "gpu_fixture.h"
#include "mtl/device.h"

using namespace tamsolen;

namespace {

mtl::Buffer* native(const std::shared_ptr<MemoryHolder>& m) {
    return metal::buffer_of(m->get_memory());
}

using test::runtime_error_of;

using MemoryHolderTest = test::QueueFixture;

}  // namespace

TEST_F(MemoryHolderTest, FactoriesCopyOrAllocate) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    auto copied = MemoryHolder::Make(q(), bytes);
    std::vector<uint8_t> back;
    ASSERT_FALSE(copied->get_contents(back));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(copied->get_length(), 5u);

    // The size_t argument selects the factory that allocates by length instead of copying or
    // wrapping.
    auto sized = MemoryHolder::Make(q(), size_t(12));
    EXPECT_EQ(sized->get_length(), 12u);
    EXPECT_NE(native(sized)->contents(), nullptr);

    MemoryDesc d{32, 0, MemoryDesc::device_only};
    const std::vector<uint8_t> block(32, 7);
    auto from_desc = d.make(q(), block.data());
    EXPECT_EQ(native(from_desc)->storageMode(), mtl::StorageMode::Private);
    // The same description gives Private storage through its own make but Shared storage here, so
    // the two routes are not interchangeable.
    auto plain = MemoryHolder::Make(q(), block.data(), d);
    EXPECT_EQ(native(plain)->storageMode(), mtl::StorageMode::Shared);
    EXPECT_EQ(plain->get_length(), 32u);
    // get_pointer yields the address of a handle, not of the data; one dereference gives what
    // get_memory returns.
    EXPECT_EQ(*static_cast<void* const*>(plain->get_pointer()), plain->get_memory());
}

TEST_F(MemoryHolderTest, WrappingNeitherOwnsNorAcceptsNull) {
    auto buffer = mtl::adopt(device->newBufferWithLength(40, mtl::ResourceStorageModeShared));
    {
        auto wrapped = MemoryHolder::Make(q(), static_cast<void*>(buffer.get()));
        EXPECT_EQ(wrapped->get_length(), 40u);
        EXPECT_EQ(wrapped->get_memory(), buffer.get());
        MemoryDesc d{0, 1, MemoryDesc::read_write};
        auto through_desc = d.make(q(), buffer.get());
        EXPECT_EQ(through_desc->get_memory(), buffer.get());
    }
    // Both wrappers are gone, and the test's own reference is the one left: wrapping left no
    // retain behind and released nothing.
    EXPECT_EQ(buffer->retainCount(), 1);
    EXPECT_EQ(runtime_error_of([&] { MemoryHolder::Make(q(), static_cast<const void*>(nullptr)); }),
              "Device memory could not bind with device handler object");
}

TEST_F(MemoryHolderTest, ZeroLengthAndFailedAllocationsThrow) {
    EXPECT_EQ(runtime_error_of([&] { MemoryHolder::Make(q(), size_t(0)); }),
              "Device memory could not be allocated with size: 0");
}

TEST(MemoryHolderBudget, AllocationPastTheBudgetThrowsWithTheLength) {
    mtl::configure_devices({{"tiny", 1, false, {}, 100}});
    auto queue = mtl::adopt(mtl::MTLCreateSystemDefaultDevice()->newCommandQueue());
    EXPECT_EQ(runtime_error_of([&] { MemoryHolder::Make(queue.get(), size_t(101)); }),
              "Device memory could not be allocated with size: 101");
    // Exactly 100 still fits, so the limit is inclusive, and the refused 101 before it used up
    // none of the budget.
    auto managed = MemoryHolder::Make(queue.get(), size_t(100));
    EXPECT_EQ(native(managed)->storageMode(), mtl::StorageMode::Managed);
}

TEST_F(MemoryHolderTest, ReadBackRefusesPrivateStorageAndShortTargets) {
    auto hidden = MemoryHolder::Make(q(), nullptr, 8, MemoryDesc::device_only);
    std::vector<uint8_t> target(8, 9);
    Error denied = hidden->get_contents(target);
    EXPECT_EQ(denied.value(), 505);
    EXPECT_EQ(denied.message(), "Tamsolen error: Device memory object is private");
    // The nines written beforehand show that the refusal copied nothing.
    EXPECT_EQ(target, std::vector<uint8_t>(8, 9));

    auto visible = MemoryHolder::Make(q(), size_t(8));
    // Seven bytes cannot take the buffer's eight; the call is refused as a whole instead of
    // copying a part.
    Error too_short = visible->get_contents(target.data(), 7);
    EXPECT_EQ(too_short.value(), 503);
    EXPECT_EQ(too_short.message(), "Tamsolen error: Device memory length greater then buffer allocated");
    EXPECT_EQ(target, std::vector<uint8_t>(8, 9));
}

TEST_F(MemoryHolderTest, EveryBufferIsReleasedWithItsHolder) {
    {
        auto a = MemoryHolder::Make(q(), size_t(64));
        auto b = MemoryHolder::Make(q(), nullptr, 64, MemoryDesc::device_only);
        auto c = MemoryHolder::Make(q(), a->get_memory());
        // c wraps the buffer of a, so three holders stand for two buffers.
        EXPECT_EQ(mtl::live_count(mtl::ObjectKind::buffer), 2u);
    }
    EXPECT_EQ(mtl::live_count(mtl::ObjectKind::buffer), 0u);
}
