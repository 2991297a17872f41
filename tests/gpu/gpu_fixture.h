#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gpu/texture.h"
#include "mtl/command.h"
#include "mtl/device.h"

namespace tamsolen::test {

// A command queue of the first device; tests that configure devices do it before constructing this.
struct QueueFixture : ::testing::Test {
    mtl::Device* device = mtl::MTLCreateSystemDefaultDevice();
    mtl::Ref<mtl::CommandQueue> queue = mtl::adopt(device->newCommandQueue());
    const void* q() const { return queue.get(); }
};

// The text of the exception of type E that `f` throws, or a note that it threw none.
template <class E>
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "no exception of the expected type";
}

inline std::string runtime_error_of(const std::function<void()>& f) {
    return error_of<std::runtime_error>(f);
}
inline std::string memory_error_of(const std::function<void()>& f) {
    return error_of<texture::memory_exception>(f);
}

}  // namespace tamsolen::test
