#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mtl/command.h"
#include "mtl/library.h"
#include "mtl/object.h"
#include "mtl/resource.h"
#include "mtl/types.h"

namespace tamsolen::mtl {

// Whether compute functions that have a row form run a row at a time (the default) or texel by
// texel, in the form their row forms must agree with. Process-wide, read when a dispatch runs; tests
// turn it off to compare the two forms. A kernel library built without row forms always runs texel
// by texel.
void set_row_forms(bool on);
bool row_forms();

// Binds arguments and records dispatches. Bindings persist across dispatches of the encoder; each
// dispatch takes a snapshot of them (bytes are copied when set). A committed dispatch runs its thread
// groups on all cores.
class ComputeCommandEncoder final : public Object {
  public:
    static constexpr uint32_t max_textures = 128;
    static constexpr uint32_t max_buffers = 31;
    static constexpr size_t max_bytes_length = 4096;

    void setComputePipelineState(ComputePipelineState* state);
    void setTexture(Texture* texture, size_t index);
    void setBuffer(Buffer* buffer, size_t offset, size_t index);
    void setBytes(const void* bytes, size_t length, size_t index);
    // Refused (ValidationError) without a pipeline, with a group larger than the pipeline allows, or
    // with a reflected argument left unbound.
    void dispatchThreadgroups(Size threadgroupsPerGrid, Size threadsPerThreadgroup);
    void endEncoding();

  private:
    friend class CommandBuffer;
    explicit ComputeCommandEncoder(CommandBuffer* buffer);
    ~ComputeCommandEncoder() override = default;
    CommandBuffer& open_buffer(const char* operation) const;
    void notify_observers(Size groups, Size threads) const;

    struct BufferBinding {
        Ref<Buffer> buffer;
        size_t offset = 0;
        std::shared_ptr<const std::vector<std::byte>> bytes;
        bool bound() const { return buffer || bytes; }
    };

    Ref<CommandBuffer> buffer_;
    bool ended_ = false;
    Ref<ComputePipelineState> pipeline_;
    std::vector<Ref<Texture>> textures_;
    std::vector<BufferBinding> buffers_;
};

// Not Metal's own: a seam through which tests see every dispatch as it is encoded, in encoding order
// (which is the order the queue runs them in), with the function's name, the textures bound to it
// and the bytes set for it. The record and what it points at live only for the call.
struct DispatchRecord {
    const CommandQueue* queue = nullptr;
    std::string function;
    Size threadgroups;
    Size threads_per_threadgroup;
    std::vector<const Texture*> textures;       // by index; null where nothing is bound
    std::vector<std::vector<std::byte>> bytes;  // by index; empty where no bytes are set
};
using DispatchObserver = std::function<void(const DispatchRecord&)>;
// Returns the token that removes the observer again.
std::uint64_t addDispatchObserver(DispatchObserver observer);
// Returns once no call of that observer is running.
void removeDispatchObserver(std::uint64_t token);

}  // namespace tamsolen::mtl
