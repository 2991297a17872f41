/*
 * Exercises the device cache through its facade: queues are borrowed by device id and handed back,
 * and devices are listed or looked up by id. A queue request gives null both when a device's
 * sixteen queues are out and when the id is unknown. Two tests install their own devices with
 * mtl::configure_devices before they build a facade, and the last one borrows from eight threads
 * at once.
 */
#include "gpu/device_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "mtl/device.h"

using namespace tamsolen;

TEST(DeviceCache, LendsSixteenQueuesPerDeviceAndTakesThemBack) {
    gpu_device_cache cache;
    void* device = cache.get_default_device();
    ASSERT_NE(device, nullptr);
    const uint64_t id = device::get_id(device);
    std::vector<void*> lent;
    for (int i = 0; i < 16; ++i) lent.push_back(cache.get_command_queue(id));
    EXPECT_EQ(std::set<void*>(lent.begin(), lent.end()).size(), 16u);
    EXPECT_EQ(std::count(lent.begin(), lent.end(), nullptr), 0);
    EXPECT_EQ(cache.get_command_queue(id), nullptr);

    cache.return_command_queue(lent[5]);
    // This is the only free queue at this point, so the cache has no other pointer to hand out.
    EXPECT_EQ(cache.get_command_queue(id), lent[5]);
    EXPECT_EQ(cache.get_command_queue(id), nullptr);

    // Returning twice or returning a stranger changes nothing.
    cache.return_command_queue(lent[3]);
    // If the second return added another free entry, the same queue would be lent twice and the
    // last null check would fail.
    cache.return_command_queue(lent[3]);
    int stranger = 0;
    cache.return_command_queue(&stranger);
    cache.return_command_queue(nullptr);
    EXPECT_EQ(cache.get_command_queue(id), lent[3]);
    EXPECT_EQ(cache.get_command_queue(id), nullptr);
}

TEST(DeviceCache, EveryFacadeSharesOneCache) {
    gpu_device_cache a, b;
    void* queue = a.get_default_command_queue();
    ASSERT_NE(queue, nullptr);
    // Borrowed through a and returned through b, which works only if both use one pool.
    b.return_command_queue(queue);
    EXPECT_EQ(a.get_default_command_queue(), queue);
}

TEST(DeviceCache, UnknownIdsGiveNothing) {
    gpu_device_cache cache;
    EXPECT_EQ(cache.get_command_queue(12345), nullptr);
    EXPECT_EQ(cache.get_device(12345), nullptr);
}

TEST(DeviceCache, DevicesAreListedInTheSystemsOrder) {
    mtl::configure_devices({{"first", 7, true, {}}, {"second", 9, false, {}}});
    gpu_device_cache cache;
    auto list = cache.get_device_list();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(device::get_name(list[0]), "first");
    EXPECT_EQ(device::get_id(list[1]), 9u);
    EXPECT_EQ(cache.get_device_list(0), list);
    EXPECT_EQ(cache.get_device(9), list[1]);
    EXPECT_EQ(cache.get_default_device(), list[0]);
    EXPECT_NE(cache.get_command_queue(9), nullptr);
}

TEST(DeviceCache, NullDevicesHaveNoIdAndNoName) {
    EXPECT_EQ(device::get_id(nullptr), uint64_t(-1));
    EXPECT_EQ(device::get_name(nullptr), "unknown");
    EXPECT_EQ(device::get_type(nullptr), 2);
    EXPECT_EQ(device::get_type(mtl::MTLCreateSystemDefaultDevice()), 2);
}

TEST(DeviceCache, ConcurrentRendersNeverShareAQueue) {
    mtl::configure_devices({{"a", 1, true, {}}, {"b", 2, true, {}}});
    gpu_device_cache cache;
    std::vector<std::vector<void*>> taken(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < taken.size(); ++t)
        threads.emplace_back([&, t] {
            // Even threads ask device 1 and odd ones device 2, four threads each. A thread pushes
            // only into its own vector, so taken needs no lock.
            for (int i = 0; i < 5; ++i) taken[t].push_back(cache.get_command_queue(1 + t % 2));
        });
    for (auto& t : threads) t.join();
    std::multiset<void*> all;
    for (auto& v : taken) all.insert(v.begin(), v.end());
    EXPECT_EQ(all.count(nullptr), 8u);  // 20 requests per device, 16 queues each
    std::set<void*> distinct(all.begin(), all.end());
    distinct.erase(nullptr);
    // 40 requests less 8 nulls leave 32 queues, so a smaller set would mean that one was lent
    // twice.
    EXPECT_EQ(distinct.size(), 32u);
}
