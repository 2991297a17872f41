/*
 * Carries the failure of a command buffer from the time it completes to a later call that can
 * throw. commit() adds a completion handler that files the error text under the buffer's queue,
 * and throw_if_failed() takes that text out and throws it. Both share one process-wide map, locked
 * because completion handlers may run on another thread.
 */
#include "gpu/metal/failures.h"

#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "foundation/error.h"
#include "foundation/log.h"
#include "gpu/queue_observer.h"
#include "mtl/command.h"
#include "mtl/resource.h"

namespace tamsolen::metal {

namespace {

constexpr const char* kFailed = "%s failed: %s";
constexpr const char* kNoDescription = "the command buffer reported no error";

// Per command queue; a queue with nothing kept has no entry, and a destroyed queue's entry goes
// with it, so that a queue that gets its address never reports its failure.
struct Failures {
    std::mutex mutex;
    std::unordered_map<const void*, std::string> by_queue;
    // Declared last, so it is destroyed first: the callback is unregistered while the mutex and
    // the map still exist.
    QueueObserver forget{[this](const void* queue) {
        std::lock_guard lock(mutex);
        by_queue.erase(queue);
    }};
};

Failures& failures() {
    static Failures f;
    return f;
}

}  // namespace

void commit(mtl::CommandBuffer& buffer, const std::string& what) {
    // `what` is captured by value because the handler runs after commit() has returned.
    buffer.addCompletedHandler([what](mtl::CommandBuffer& done) {
        if (done.status() != mtl::CommandBufferStatus::Error) return;
        const mtl::Error* error = done.error();
        std::string text = error_string(kFailed, what.c_str(),
                                        error ? error->localizedDescription().c_str() : kNoDescription);
        log::error(true, " *** %s", text.c_str());
        Failures& f = failures();
        std::lock_guard lock(f.mutex);
        // try_emplace leaves an existing entry alone, which is what keeps the first failure.
        f.by_queue.try_emplace(done.commandQueue(), std::move(text));
    });
    buffer.commit();
}

void throw_if_failed(const void* command_queue) {
    std::string text;
    {
        Failures& f = failures();
        std::lock_guard lock(f.mutex);
        const auto kept = f.by_queue.find(command_queue);
        if (kept == f.by_queue.end()) return;
        // Taken out under the lock, so two threads cannot both report the same failure.
        text = std::move(kept->second);
        f.by_queue.erase(kept);
    }
    throw std::runtime_error(text);
}

}  // namespace tamsolen::metal
