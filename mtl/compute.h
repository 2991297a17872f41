#pragma once

#include <memory>
#include <vector>

#include "mtl/command.h"
#include "mtl/library.h"
#include "mtl/object.h"
#include "mtl/resource.h"
#include "mtl/types.h"

namespace tamsolen::mtl {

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

}  // namespace tamsolen::mtl
