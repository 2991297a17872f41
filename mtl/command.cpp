/*
 * Records copies between buffers and textures as closures and runs them on the calling thread
 * inside commit(). An encoder opens the command buffer, checks its arguments as each copy is
 * encoded, and must end before another opens or the buffer is committed. Misuse throws
 * ValidationError straight away, while a standard exception from a running command is kept in
 * error_ and ends the buffer in the Error status. A separate process-wide list of observers is
 * told of each command queue as it is destroyed.
 */
#include "mtl/command.h"

#include <cstring>
#include <map>

#include "mtl/device.h"

namespace tamsolen::mtl {

namespace {

// Held while observers run, so that removing one waits for its running calls.
struct QueueObservers {
    // Not recursive, so an observer must not add or remove observers or destroy another queue from
    // inside its call: each of these takes the same mutex and would wait for itself.
    std::mutex mutex;
    // Counting starts at 1, so a caller can use 0 for "no observer".
    std::uint64_t next = 1;
    std::map<std::uint64_t, CommandQueueObserver> observers;
};
QueueObservers& queue_observers() {
    static QueueObservers list;
    return list;
}

}  // namespace

std::uint64_t addCommandQueueObserver(CommandQueueObserver observer) {
    QueueObservers& list = queue_observers();
    std::lock_guard lock(list.mutex);
    const std::uint64_t token = list.next++;
    list.observers.emplace(token, std::move(observer));
    return token;
}

void removeCommandQueueObserver(std::uint64_t token) {
    QueueObservers& list = queue_observers();
    std::lock_guard lock(list.mutex);
    list.observers.erase(token);
}

CommandQueue::~CommandQueue() {
    QueueObservers& list = queue_observers();
    std::lock_guard lock(list.mutex);
    // Observers run in the order they were added, since tokens grow and the map is sorted by them.
    // The pointer is good only for the call, as the queue is already being destroyed.
    for (const auto& [token, observer] : list.observers) observer(this);
}

Ref<CommandBuffer> CommandQueue::commandBuffer() {
    return adopt(new CommandBuffer(this));
}

void CommandBuffer::begin_encoder() {
    if (status_ != CommandBufferStatus::NotEnqueued)
        throw ValidationError("command buffer: encoding after commit");
    // One flag covers the whole command buffer, so a second encoder has to wait for endEncoding()
    // on the first.
    if (encoding_) throw ValidationError("command buffer: another encoder is still open");
    encoding_ = true;
}

void CommandBuffer::end_encoder() {
    encoding_ = false;
}

void CommandBuffer::encode(Command command) {
    if (!encoding_ || status_ != CommandBufferStatus::NotEnqueued)
        throw ValidationError("command buffer: no open encoder");
    commands_.push_back(std::move(command));
}

Ref<BlitCommandEncoder> CommandBuffer::blitCommandEncoder() {
    begin_encoder();
    return adopt(new BlitCommandEncoder(this));
}

void CommandBuffer::addCompletedHandler(CompletedHandler handler) {
    if (status_ != CommandBufferStatus::NotEnqueued)
        throw ValidationError("addCompletedHandler: the command buffer is committed");
    completed_handlers_.push_back(std::move(handler));
}

void CommandBuffer::commit() {
    if (status_ != CommandBufferStatus::NotEnqueued) throw ValidationError("commit: already committed");
    if (encoding_) throw ValidationError("commit: an encoder is still open");
    // Leaving NotEnqueued before the lock is taken makes further encoding, handlers and commits
    // fail from here on, even from within a command.
    status_ = CommandBufferStatus::Committed;
    {
        // Command buffers of the same queue run one at a time, each to its end.
        std::lock_guard order(queue_->run_mutex_);
        status_ = CommandBufferStatus::Scheduled;
        try {
            // The first command to throw stops the rest; what earlier commands wrote stays
            // written.
            for (auto& command : commands_) command();
            status_ = CommandBufferStatus::Completed;
        } catch (const std::exception& e) {
            error_ = adopt(new Error(static_cast<long>(CommandBufferStatus::Error), e.what()));
            status_ = CommandBufferStatus::Error;
        }
    }
    commands_.clear();  // drops the references the commands held
    // Handlers run after success and error alike, in the order added, with run_mutex_ already
    // released, so a handler may commit another command buffer on the same queue. Moving them to a
    // local frees whatever they captured when commit() returns.
    std::vector<CompletedHandler> handlers = std::move(completed_handlers_);
    completed_handlers_.clear();
    for (auto& handler : handlers) handler(*this);
}

void CommandBuffer::waitUntilCompleted() {
    // There is nothing to wait for: commit() has run the commands by the time it returns to its
    // caller.
    if (status_ == CommandBufferStatus::NotEnqueued)
        throw ValidationError("waitUntilCompleted: the command buffer was never committed");
}

CommandBuffer& BlitCommandEncoder::open_buffer(const char* operation) const {
    if (ended_) throw ValidationError(std::string(operation) + ": the encoder has ended");
    return *buffer_;
}

namespace {

// Bytes from the start of a packed region to the end of its last row; throws when that exceeds
// the buffer or the rows overlap.
void check_buffer_rows(const Buffer& buffer, size_t offset, size_t bytes_per_row, size_t bytes_per_image,
                       const Size& size, size_t row_bytes, const char* operation) {
    // The stride counts only from the second row on, so a single-row copy may pass 0.
    if (size.height > 1 && bytes_per_row < row_bytes)
        throw ValidationError(std::string(operation) + ": bytes per row shorter than a row");
    if (size.depth > 1 && bytes_per_image < bytes_per_row * size.height)
        throw ValidationError(std::string(operation) + ": bytes per image shorter than an image");
    size_t end = 0, part = 0;
    // No dimension may be 0 here, or the subtraction wraps; callers return early on empty sizes.
    // The last row needs no padding after it: with 16-byte rows, 3 rows 20 apart, 2 images 64
    // apart and offset 8, the end is 64 + 40 + 16 + 8 = 128.
    bool overflow = __builtin_mul_overflow(size.depth - 1, bytes_per_image, &end);
    overflow |= __builtin_mul_overflow(size.height - 1, bytes_per_row, &part);
    overflow |= __builtin_add_overflow(end, part, &end);
    overflow |= __builtin_add_overflow(end, row_bytes, &end);
    overflow |= __builtin_add_overflow(end, offset, &end);
    // A wrapped sum can look small, so the overflow flag has to count as well as the comparison.
    if (overflow || end > buffer.length())
        throw ValidationError(std::string(operation) + ": the copy reaches past the end of the buffer");
}

bool empty(const Size& s) {
    return s.width == 0 || s.height == 0 || s.depth == 0;
}

template <class Copy>
void copy_rows(const Texture& texture, Origin origin, Size size, size_t bytes_per_row, size_t bytes_per_image,
               Copy&& copy) {
    const size_t row_bytes = size.width * texture.bytes_per_pixel();
    for (size_t z = 0; z < size.depth; ++z)
        for (size_t y = 0; y < size.height; ++y) {
            std::byte* texels = texture.device_storage() + (origin.z + z) * texture.bytes_per_image() +
                                (origin.y + y) * texture.bytes_per_row() +
                                origin.x * texture.bytes_per_pixel();
            // The origin shifts only the texture side; the offset passed on is relative to the
            // start of the packed region. The callback decides which way the bytes go.
            copy(texels, z * bytes_per_image + y * bytes_per_row, row_bytes);
        }
}

}  // namespace

void BlitCommandEncoder::copyFromBuffer(Buffer* source, size_t sourceOffset, size_t sourceBytesPerRow,
                                        size_t sourceBytesPerImage, Size sourceSize, Texture* destination,
                                        size_t destinationSlice, size_t destinationLevel,
                                        Origin destinationOrigin) {
    const char* op = "copyFromBuffer:toTexture";
    CommandBuffer& buffer = open_buffer(op);
    if (!source || !destination) throw ValidationError(std::string(op) + ": missing buffer or texture");
    destination->check_region({destinationOrigin, sourceSize}, destinationLevel, destinationSlice, op);
    // Tested after check_region(), so an empty copy still has its region checked, and before
    // check_buffer_rows(), which needs nonzero sizes.
    if (empty(sourceSize)) return;
    check_buffer_rows(*source, sourceOffset, sourceBytesPerRow, sourceBytesPerImage, sourceSize,
                      sourceSize.width * destination->bytes_per_pixel(), op);
    // The closure holds references to both resources until commit() clears the commands. The bytes
    // are read at commit, so changes made to the source after encoding are copied too.
    buffer.encode([src = retained(source), dst = retained(destination), sourceOffset, sourceBytesPerRow,
                   sourceBytesPerImage, sourceSize, destinationOrigin] {
        const std::byte* from = src->device_storage() + sourceOffset;
        copy_rows(*dst, destinationOrigin, sourceSize, sourceBytesPerRow, sourceBytesPerImage,
                  [&](std::byte* texels, size_t offset, size_t n) { std::memcpy(texels, from + offset, n); });
    });
}

void BlitCommandEncoder::copyFromTexture(Texture* source, size_t sourceSlice, size_t sourceLevel,
                                         Origin sourceOrigin, Size sourceSize, Buffer* destination,
                                         size_t destinationOffset, size_t destinationBytesPerRow,
                                         size_t destinationBytesPerImage) {
    const char* op = "copyFromTexture:toBuffer";
    CommandBuffer& buffer = open_buffer(op);
    if (!source || !destination) throw ValidationError(std::string(op) + ": missing texture or buffer");
    source->check_region({sourceOrigin, sourceSize}, sourceLevel, sourceSlice, op);
    if (empty(sourceSize)) return;
    check_buffer_rows(*destination, destinationOffset, destinationBytesPerRow, destinationBytesPerImage,
                      sourceSize, sourceSize.width * source->bytes_per_pixel(), op);
    buffer.encode([src = retained(source), dst = retained(destination), sourceOrigin, sourceSize,
                   destinationOffset, destinationBytesPerRow, destinationBytesPerImage] {
        std::byte* to = dst->device_storage() + destinationOffset;
        copy_rows(*src, sourceOrigin, sourceSize, destinationBytesPerRow, destinationBytesPerImage,
                  [&](std::byte* texels, size_t offset, size_t n) { std::memcpy(to + offset, texels, n); });
    });
}

void BlitCommandEncoder::copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination,
                                        size_t destinationOffset, size_t size) {
    const char* op = "copyFromBuffer:toBuffer";
    CommandBuffer& buffer = open_buffer(op);
    if (!source || !destination) throw ValidationError(std::string(op) + ": missing buffer");
    // Each offset is checked first so that the subtraction can't wrap, and no offset + size is
    // formed that could overflow. With length 100 and offset 90, size 20 exceeds the remaining 10
    // and throws.
    if (sourceOffset > source->length() || size > source->length() - sourceOffset ||
        destinationOffset > destination->length() || size > destination->length() - destinationOffset)
        throw ValidationError(std::string(op) + ": the copy reaches past the end of a buffer");
    if (size == 0) return;
    buffer.encode([src = retained(source), dst = retained(destination), sourceOffset, destinationOffset,
                   size] {
        // Source and destination may be one buffer with overlapping ranges, which memcpy doesn't
        // allow.
        std::memmove(dst->device_storage() + destinationOffset, src->device_storage() + sourceOffset, size);
    });
}

void BlitCommandEncoder::synchronizeTexture(Texture* texture, size_t slice, size_t level) {
    const char* op = "synchronizeTexture";
    open_buffer(op);
    if (!texture) throw ValidationError(std::string(op) + ": no texture");
    // Only the arguments are checked, here and in synchronizeResource(); no command is encoded.
    if (slice != 0 || level != 0) throw ValidationError(std::string(op) + ": no such level or slice");
}

void BlitCommandEncoder::synchronizeResource(Texture* texture) {
    open_buffer("synchronizeResource");
    if (!texture) throw ValidationError("synchronizeResource: no resource");
}

void BlitCommandEncoder::synchronizeResource(Buffer* buffer) {
    open_buffer("synchronizeResource");
    if (!buffer) throw ValidationError("synchronizeResource: no resource");
}

void BlitCommandEncoder::endEncoding() {
    // open_buffer() throws on a second call, so an ended encoder can't close one that was opened
    // after it.
    open_buffer("endEncoding").end_encoder();
    ended_ = true;
}

}  // namespace tamsolen::mtl
