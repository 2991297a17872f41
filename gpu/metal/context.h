#pragma once

#include "gpu/texture.h"

namespace tamsolen::mtl {
class CommandQueue;
class Device;
class Texture;
class Buffer;
}  // namespace tamsolen::mtl

namespace tamsolen::metal {

// The native handles travel as untyped pointers; these name what they point to.
mtl::CommandQueue* queue_of(const void* handle);
mtl::Texture* texture_of(const void* handle);
mtl::Buffer* buffer_of(const void* handle);

// A command queue and the device queries every Metal object of the library needs.
class Context {
  public:
    explicit Context(const void* command_queue) : command_queue_(command_queue) {}

    const void* get_command_queue() const { return command_queue_; }
    // Throws std::runtime_error when the context has no queue.
    mtl::CommandQueue* get_queue() const;
    mtl::Device* get_device() const;
    bool has_unified_memory() const;
    TextureInfo get_texture_info(TextureDesc::Type type) const;

  private:
    const void* command_queue_;
};

}  // namespace tamsolen::metal
