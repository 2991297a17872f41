#pragma once

// Caches that key GPU objects by command queue learn here when a queue is destroyed, so that they
// never hand out what they built for a queue that is gone (another queue may get its address).

#include <cstdint>
#include <functional>

namespace tamsolen {

class QueueObserver {
  public:
    // `on_destroyed` runs with the queue's handle on the thread that destroys the queue, before the
    // handle can be reused; it must not destroy a command queue itself.
    explicit QueueObserver(std::function<void(const void* command_queue)> on_destroyed);
    // Returns once no call of the observer is running.
    ~QueueObserver();
    QueueObserver(const QueueObserver&) = delete;
    QueueObserver& operator=(const QueueObserver&) = delete;

  private:
    std::uint64_t token_;
};

}  // namespace tamsolen
