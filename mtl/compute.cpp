/*
 * Records compute dispatches into a command buffer and runs their thread groups in parallel with
 * TBB once that buffer is committed. The setters fill binding tables; a dispatch validates them,
 * reports itself to observers and copies them into a command lambda. When run, the lambda turns
 * its copy into plain structs and calls the pipeline's entry function per thread group. Misuse
 * throws ValidationError while encoding, whereas a failing kernel throws CommandError while the
 * command runs. The row form switch and the observer list are shared by the whole process.
 * Pipeline and arguments must be set before a dispatch, and endEncoding comes last.
 */
#include "mtl/compute.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>

#include "metallib/texel.h"

namespace tamsolen::mtl {

// The kernel libraries read formats and argument kinds under the same numbers.
static_assert(uint32_t(PixelFormat::RGBA16Float) == uint32_t(tsln::kl::Format::RGBA16Float));
static_assert(uint32_t(PixelFormat::RGBA32Float) == uint32_t(tsln::kl::Format::RGBA32Float));
static_assert(uint32_t(PixelFormat::RGBA8Unorm_sRGB) == uint32_t(tsln::kl::Format::RGBA8Unorm_sRGB));
static_assert(uint32_t(PixelFormat::BGRA8Unorm_sRGB) == uint32_t(tsln::kl::Format::BGRA8Unorm_sRGB));
static_assert(uint32_t(PixelFormat::RGBA16Uint) == uint32_t(tsln::kl::Format::RGBA16Uint));
static_assert(uint32_t(PixelFormat::RGBA32Uint) == uint32_t(tsln::kl::Format::RGBA32Uint));
static_assert(uint32_t(PixelFormat::R32Float) == uint32_t(tsln::kl::Format::R32Float));
static_assert(uint32_t(PixelFormat::RGBA8Unorm) == uint32_t(tsln::kl::Format::RGBA8Unorm));
static_assert(uint32_t(PixelFormat::RGBA8Uint) == uint32_t(tsln::kl::Format::RGBA8Uint));
static_assert(uint32_t(PixelFormat::BGRA8Unorm) == uint32_t(tsln::kl::Format::BGRA8Unorm));
static_assert(uint32_t(ArgumentType::Buffer) == TSLN_KL_ARGUMENT_BUFFER);
static_assert(uint32_t(ArgumentType::Texture) == TSLN_KL_ARGUMENT_TEXTURE);

namespace {
constexpr size_t kMessageSize = 512;

// Relaxed access is enough: the flag publishes no other data.
std::atomic<bool> g_row_forms{true};

std::string index_text(size_t index) {
    return std::to_string(index);
}

// Held while observers run, so that removing one waits for its running calls.
struct DispatchObservers {
    std::mutex mutex;
    // Counts up and is not wound back on removal, so a stale token does not hit a later observer.
    std::uint64_t next = 1;
    std::map<std::uint64_t, DispatchObserver> observers;
    // Read without the lock on every dispatch: nothing is recorded while nobody observes.
    std::atomic<bool> any{false};
};
// Built on first use, so other static initialisers can already register observers.
DispatchObservers& dispatch_observers() {
    static DispatchObservers list;
    return list;
}
}  // namespace

std::uint64_t addDispatchObserver(DispatchObserver observer) {
    DispatchObservers& list = dispatch_observers();
    std::lock_guard lock(list.mutex);
    const std::uint64_t token = list.next++;
    list.observers.emplace(token, std::move(observer));
    list.any = true;
    return token;
}

void removeDispatchObserver(std::uint64_t token) {
    DispatchObservers& list = dispatch_observers();
    std::lock_guard lock(list.mutex);
    list.observers.erase(token);
    // Other observers may remain, so the flag follows the map instead of just being cleared.
    list.any = !list.observers.empty();
}

void set_row_forms(bool on) {
    g_row_forms.store(on, std::memory_order_relaxed);
}
bool row_forms() {
    return g_row_forms.load(std::memory_order_relaxed);
}

// begin_encoder goes first: if it throws, no encoder is created.
Ref<ComputeCommandEncoder> CommandBuffer::computeCommandEncoder() {
    begin_encoder();
    return adopt(new ComputeCommandEncoder(this));
}

// Both tables get their full size here, so an index check against the maximum is all the setters
// need.
ComputeCommandEncoder::ComputeCommandEncoder(CommandBuffer* buffer)
    : buffer_(retained(buffer)), textures_(max_textures), buffers_(max_buffers) {}

// Gate for the encoder's public methods: each calls it before touching any state, so a call after
// endEncoding throws and changes nothing.
CommandBuffer& ComputeCommandEncoder::open_buffer(const char* operation) const {
    if (ended_) throw ValidationError(std::string(operation) + ": the encoder has ended");
    return *buffer_;
}

void ComputeCommandEncoder::setComputePipelineState(ComputePipelineState* state) {
    open_buffer("setComputePipelineState");
    pipeline_ = retained(state);
}

void ComputeCommandEncoder::setTexture(Texture* texture, size_t index) {
    open_buffer("setTexture");
    if (index >= max_textures)
        throw ValidationError("setTexture: index " + index_text(index) + " out of range");
    textures_[index] = retained(texture);
}

void ComputeCommandEncoder::setBuffer(Buffer* buffer, size_t offset, size_t index) {
    open_buffer("setBuffer");
    if (index >= max_buffers)
        throw ValidationError("setBuffer: index " + index_text(index) + " out of range");
    // An offset equal to the length passes and gives the kernel an argument of size 0.
    if (buffer && offset > buffer->length())
        throw ValidationError("setBuffer: offset past the end of the buffer");
    // Replaces the whole binding, so bytes set earlier at this index are dropped; setBytes
    // likewise drops a buffer.
    buffers_[index] = {retained(buffer), offset, nullptr};
}

void ComputeCommandEncoder::setBytes(const void* bytes, size_t length, size_t index) {
    open_buffer("setBytes");
    if (index >= max_buffers) throw ValidationError("setBytes: index " + index_text(index) + " out of range");
    if (!bytes || length == 0 || length > max_bytes_length)
        throw ValidationError("setBytes: between 1 and 4096 bytes are needed");
    const auto* first = static_cast<const std::byte*>(bytes);
    // A new vector for each call: dispatches already recorded share the old one and keep seeing
    // its contents.
    buffers_[index] = {nullptr, 0, std::make_shared<const std::vector<std::byte>>(first, first + length)};
}

// Runs nothing itself: after the checks it appends one command, which works on copies, so later
// setter calls cannot change this dispatch.
void ComputeCommandEncoder::dispatchThreadgroups(Size groups, Size threads) {
    const char* op = "dispatchThreadgroups";
    CommandBuffer& buffer = open_buffer(op);
    if (!pipeline_) throw ValidationError(std::string(op) + ": no compute pipeline state");
    const size_t per_group = threads.width * threads.height * threads.depth;
    if (per_group == 0 || per_group > pipeline_->maxTotalThreadsPerThreadgroup())
        throw ValidationError(std::string(op) + ": " + std::to_string(per_group) +
                              " threads per group, the pipeline allows 1 to " +
                              std::to_string(pipeline_->maxTotalThreadsPerThreadgroup()));
    // The grid is handed to kernels in 32 bits, so groups × threads must fit on each axis. With 8
    // threads across, up to 536870911 groups pass, giving 4294967288. The division cannot be by
    // zero, because a zero thread count made per_group 0 above.
    constexpr size_t limit = std::numeric_limits<uint32_t>::max();
    if (groups.width > limit / threads.width || groups.height > limit / threads.height ||
        groups.depth > limit / threads.depth)
        throw ValidationError(std::string(op) + ": grid too large");
    // The index is compared with the table size before the lookup, so a reflected index beyond the
    // table counts as unbound instead of reading past the end.
    for (const Argument& a : pipeline_->arguments()) {
        const bool bound = a.type == ArgumentType::Texture
                               ? a.index < max_textures && textures_[a.index]
                               : a.index < max_buffers && buffers_[a.index].bound();
        if (!bound)
            throw ValidationError(std::string(op) + ": " + pipeline_->name() + " argument '" + a.name +
                                  "' at " + (a.type == ArgumentType::Texture ? "texture" : "buffer") +
                                  " index " + index_text(a.index) + " is not bound");
    }
    // Comes before the test for an empty grid, so observers also see dispatches with zero groups,
    // which record no command.
    if (dispatch_observers().any) notify_observers(groups, threads);
    const size_t total = groups.width * groups.height * groups.depth;
    if (total == 0) return;

    // The bindings as they are now; the command holds them until it has run.
    uint32_t texture_count = 0, buffer_count = 0;
    // Counts up to the highest bound index, gaps included: textures at 0 and 5 give a count of 6,
    // since kernels find arguments by index.
    for (uint32_t i = 0; i < max_textures; ++i)
        if (textures_[i]) texture_count = i + 1;
    for (uint32_t i = 0; i < max_buffers; ++i)
        if (buffers_[i].bound()) buffer_count = i + 1;
    std::vector<Ref<Texture>> textures(textures_.begin(), textures_.begin() + texture_count);
    std::vector<BufferBinding> buffers(buffers_.begin(), buffers_.begin() + buffer_count);

    // Captures references, not raw pointers, so the pipeline, textures and buffers stay alive even
    // if the caller releases them before commit.
    buffer.encode([pipeline = pipeline_, textures = std::move(textures), buffers = std::move(buffers), groups,
                   threads, total] {
        std::vector<TSLN_KL_Texture> texture_args(textures.size());
        for (size_t i = 0; i < textures.size(); ++i) {
            // Unbound slots keep their value-initialised entry, so later arguments stay at their
            // index. The pixel format is cast without translation, which the static_asserts at the
            // top make valid.
            if (const Texture* t = textures[i].get()) {
                texture_args[i] = {t->device_storage(),
                                   static_cast<uint32_t>(t->pixelFormat()),
                                   static_cast<uint32_t>(t->textureType()),
                                   static_cast<uint32_t>(t->width()),
                                   static_cast<uint32_t>(t->height()),
                                   static_cast<uint32_t>(t->depth()),
                                   0,
                                   t->bytes_per_row(),
                                   t->bytes_per_image()};
            }
        }
        std::vector<TSLN_KL_Buffer> buffer_args(buffers.size());
        for (size_t i = 0; i < buffers.size(); ++i) {
            const BufferBinding& b = buffers[i];
            if (b.bytes) {
                // The cast only fits the argument struct. The vector is shared with the encoder's
                // binding and possibly other dispatches, so a kernel must treat it as read-only.
                buffer_args[i] = {const_cast<std::byte*>(b.bytes->data()), b.bytes->size()};
            } else if (b.buffer) {
                // setBuffer kept the offset within the length, so the subtraction cannot wrap.
                buffer_args[i] = {b.buffer->device_storage() + b.offset, b.buffer->length() - b.offset};
            }
        }
        // Points into the two local vectors and is shared by all groups; it stays valid because
        // parallel_for returns before they are destroyed.
        const TSLN_KL_Arguments arguments{texture_args.data(), static_cast<uint32_t>(texture_args.size()),
                                          buffer_args.data(), static_cast<uint32_t>(buffer_args.size())};
        const TSLN_KL_Size3 size{uint32_t(threads.width), uint32_t(threads.height), uint32_t(threads.depth)};
        const TSLN_KL_Size3 grid{uint32_t(groups.width * threads.width),
                                 uint32_t(groups.height * threads.height),
                                 uint32_t(groups.depth * threads.depth)};
        const TSLN_KL_Entry entry = pipeline->entry();
        const uint32_t flags = row_forms() ? 0u : uint32_t(TSLN_KL_GROUP_TEXEL_BY_TEXEL);

        std::atomic<bool> failed{false};
        std::mutex failure_mutex;
        std::string failure;
        // Isolated: while this thread waits for its groups it takes no outside work, which could
        // commit to the queue whose lock this thread holds.
        tbb::this_task_arena::isolate([&] {
            tbb::parallel_for(
                tbb::blocked_range<size_t>(0, total), [&](const tbb::blocked_range<size_t>& range) {
                    char message[kMessageSize];
                    for (size_t g = range.begin(); g != range.end(); ++g) {
                        // Only a shortcut to skip groups not yet started after a failure; groups
                        // already running on other threads still finish.
                        if (failed.load(std::memory_order_relaxed)) return;
                        // Unfolds the flat index with x running fastest. For 4 × 3 × 2 groups, g =
                        // 17 gives gx = 1, gy = 4 % 3 = 1 and gz = 17 / 12 = 1; with groups 8
                        // threads wide, that group starts at x = 8.
                        const size_t gx = g % groups.width, gy = (g / groups.width) % groups.height,
                                     gz = g / (groups.width * groups.height);
                        const TSLN_KL_Group group{
                            {uint32_t(gx * size.x), uint32_t(gy * size.y), uint32_t(gz * size.z)},
                            size,
                            grid,
                            flags};
                        // The array is uninitialised and reused across groups, so a kernel that
                        // fails without writing text yields an empty message.
                        message[0] = '\0';
                        if (entry(&arguments, &group, message, sizeof message) != 0) {
                            std::lock_guard lock(failure_mutex);
                            // Keeps the message of the first failure to get here, which need not
                            // be the one with the lowest group index.
                            if (!failed.exchange(true)) failure = message;
                            return;
                        }
                    }
                });
        });
        // Thrown on the thread running the command, after all groups have stopped, so the message
        // is read without the lock.
        if (failed) throw CommandError(pipeline->name() + ": " + failure);
    });
}

// Builds the record from the encoder's current bindings. Textures go in as raw pointers, kept
// alive by the encoder during the call, while set bytes are copied.
void ComputeCommandEncoder::notify_observers(Size groups, Size threads) const {
    DispatchRecord record;
    record.queue = buffer_->commandQueue();
    record.function = pipeline_->name();
    record.threadgroups = groups;
    record.threads_per_threadgroup = threads;
    for (uint32_t i = 0; i < max_textures; ++i)
        if (textures_[i]) record.textures.resize(i + 1);
    for (size_t i = 0; i < record.textures.size(); ++i) record.textures[i] = textures_[i].get();
    // Sized by the highest index with set bytes; a slot below it that holds a buffer stays empty.
    for (uint32_t i = 0; i < max_buffers; ++i)
        if (buffers_[i].bytes) record.bytes.resize(i + 1);
    for (size_t i = 0; i < record.bytes.size(); ++i)
        if (buffers_[i].bytes) record.bytes[i] = *buffers_[i].bytes;

    DispatchObservers& list = dispatch_observers();
    // Held during the callbacks, so an observer must not add or remove observers: both take this
    // same non-recursive mutex.
    std::lock_guard lock(list.mutex);
    for (const auto& [token, observer] : list.observers) observer(record);
}

void ComputeCommandEncoder::endEncoding() {
    // ended_ is set only after end_encoder returns, so if that throws, the encoder still counts as
    // open.
    open_buffer("endEncoding").end_encoder();
    ended_ = true;
}

}  // namespace tamsolen::mtl
