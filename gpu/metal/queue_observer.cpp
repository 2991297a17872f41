/*
 * Ties a command queue callback to an object's lifetime: the constructor registers it and keeps
 * the token with which the destructor removes it.
 */
#include "gpu/queue_observer.h"

#include <utility>

#include "mtl/command.h"

namespace tamsolen {

QueueObserver::QueueObserver(std::function<void(const void* command_queue)> on_destroyed)
    : token_(mtl::addCommandQueueObserver([on_destroyed = std::move(on_destroyed)](
                                              const mtl::CommandQueue* queue) { on_destroyed(queue); })) {}

QueueObserver::~QueueObserver() {
    mtl::removeCommandQueueObserver(token_);
}

}  // namespace tamsolen
