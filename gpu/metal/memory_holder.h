#pragma once

#include "gpu/memory.h"
#include "gpu/metal/context.h"

namespace tamsolen::metal {

class MemoryHolder final : public tamsolen::MemoryHolder {
  public:
    // A new buffer, owned: filled from `bytes` when given. Throws std::runtime_error.
    MemoryHolder(const void* command_queue, const void* bytes, size_t length, MemoryDesc::MemFlags flags);
    // Wraps a native buffer that its creator keeps owning. Throws std::runtime_error without one.
    MemoryHolder(const void* command_queue, const void* native_buffer);
    ~MemoryHolder() override;
    MemoryHolder(const MemoryHolder&) = delete;
    MemoryHolder& operator=(const MemoryHolder&) = delete;

    size_t get_length() const override;
    const void* get_memory() const override { return buffer_; }
    void* get_memory() override { return buffer_; }
    const void* get_pointer() const override { return buffer_ ? &buffer_ : nullptr; }
    void* get_pointer() override { return buffer_ ? &buffer_ : nullptr; }
    Error get_contents(std::vector<uint8_t>& buffer) const override;
    Error get_contents(void* buffer, size_t length) const override;

    const Context& get_context() const { return context_; }

  private:
    Context context_;
    void* buffer_ = nullptr;
    size_t length_ = 0;  // as requested; 0 when wrapping
    bool owned_ = false;
};

}  // namespace tamsolen::metal
