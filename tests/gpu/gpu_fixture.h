#pragma once

#include <gtest/gtest.h>

#include "mtl/command.h"
#include "mtl/device.h"

namespace tamsolen::test {

// A command queue of the first device; tests that configure devices do it before constructing this.
struct QueueFixture : ::testing::Test {
    mtl::Device* device = mtl::MTLCreateSystemDefaultDevice();
    mtl::Ref<mtl::CommandQueue> queue = mtl::adopt(device->newCommandQueue());
    const void* q() const { return queue.get(); }
};

}  // namespace tamsolen::test
