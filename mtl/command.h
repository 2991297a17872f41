#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "mtl/object.h"
#include "mtl/resource.h"
#include "mtl/types.h"

namespace tamsolen::mtl {

class Device;
class CommandBuffer;
class BlitCommandEncoder;
class ComputeCommandEncoder;

// Runs its command buffers one at a time, in commit order.
class CommandQueue final : public Object {
  public:
    Device* device() const { return device_; }
    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }

    // A new, empty command buffer; the caller holds it.
    Ref<CommandBuffer> commandBuffer();

  private:
    friend class Device;
    friend class CommandBuffer;
    explicit CommandQueue(Device* device) : device_(device) {}
    ~CommandQueue() override;

    Device* device_;
    std::string label_;
    std::mutex run_mutex_;
};

// Not Metal's own: the software Metal tells its observers when a command queue is destroyed, so that
// a cache keyed by a queue's address drops what it holds for that queue before the address can be
// reused. An observer runs on the thread that releases the queue's last reference, before the
// queue's memory is freed; it must not release a command queue itself.
using CommandQueueObserver = std::function<void(const CommandQueue*)>;
// Returns the token that removes the observer again.
std::uint64_t addCommandQueueObserver(CommandQueueObserver observer);
// Returns once no call of that observer is running.
void removeCommandQueueObserver(std::uint64_t token);

enum class CommandBufferStatus : int {
    NotEnqueued = 0,
    Enqueued = 1,
    Committed = 2,
    Scheduled = 3,
    Completed = 4,
    Error = 5,
};

// A command that failed while running; its text becomes the command buffer's error.
class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Commands recorded by encoders and run when committed. Commit runs the buffer on the committing
// thread, after every buffer committed earlier to the same queue; a dispatch inside spreads over all
// cores. So the buffer has completed when commit returns, and waitUntilCompleted only checks that it
// was committed (waiting on an uncommitted buffer would never return). Completed handlers run once
// the buffer has run, failed or not, before commit returns.
class CommandBuffer final : public CountedObject<ObjectKind::command_buffer> {
  public:
    using Command = std::function<void()>;
    using CompletedHandler = std::function<void(CommandBuffer&)>;

    CommandQueue* commandQueue() const { return queue_.get(); }
    Device* device() const { return queue_->device(); }
    CommandBufferStatus status() const { return status_; }
    // The failure of a command that could not run (status Error), else null.
    Error* error() const { return error_.get(); }

    Ref<BlitCommandEncoder> blitCommandEncoder();
    Ref<ComputeCommandEncoder> computeCommandEncoder();
    // Refused once the buffer is committed. A handler must not throw.
    void addCompletedHandler(CompletedHandler handler);
    void commit();
    void waitUntilCompleted();

    // Used by encoders: appends a command, refused while no encoder of this buffer is open.
    void encode(Command command);
    void end_encoder();

  private:
    friend class CommandQueue;
    explicit CommandBuffer(CommandQueue* queue) : queue_(retained(queue)) {}
    ~CommandBuffer() override = default;
    void begin_encoder();

    Ref<CommandQueue> queue_;
    std::vector<Command> commands_;
    std::vector<CompletedHandler> completed_handlers_;
    bool encoding_ = false;
    CommandBufferStatus status_ = CommandBufferStatus::NotEnqueued;
    Ref<Error> error_;
};

// Copies between buffers and textures. Every copy is checked against both extents when encoded.
class BlitCommandEncoder final : public Object {
  public:
    void copyFromBuffer(Buffer* source, size_t sourceOffset, size_t sourceBytesPerRow,
                        size_t sourceBytesPerImage, Size sourceSize, Texture* destination,
                        size_t destinationSlice, size_t destinationLevel, Origin destinationOrigin);
    void copyFromTexture(Texture* source, size_t sourceSlice, size_t sourceLevel, Origin sourceOrigin,
                         Size sourceSize, Buffer* destination, size_t destinationOffset,
                         size_t destinationBytesPerRow, size_t destinationBytesPerImage);
    void copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination, size_t destinationOffset,
                        size_t size);
    // Storage is host memory: synchronising only orders the host's view after earlier commands.
    void synchronizeTexture(Texture* texture, size_t slice, size_t level);
    void synchronizeResource(Texture* texture);
    void synchronizeResource(Buffer* buffer);
    void endEncoding();

  private:
    friend class CommandBuffer;
    explicit BlitCommandEncoder(CommandBuffer* buffer) : buffer_(retained(buffer)) {}
    ~BlitCommandEncoder() override = default;
    CommandBuffer& open_buffer(const char* operation) const;

    Ref<CommandBuffer> buffer_;
    bool ended_ = false;
};

}  // namespace tamsolen::mtl
