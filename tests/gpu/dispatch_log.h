/*
 * Keeps copies of what a command queue reports, for tests to inspect afterwards. DispatchLog
 * registers an observer when built; record() filters by queue and appends under the mutex, and the
 * accessors return copies. The observer points at the log, so the destructor removes it.
 */
#pragma once

// Records the dispatches encoded on one command queue while it lives, in the order the queue runs
// them: the function's name, the size and identity of each bound texture and the bytes set for it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mtl/compute.h"
#include "mtl/resource.h"

namespace tamsolen::test {

struct Dispatch {
    struct Bound {
        const void* texture = nullptr;  // identity only: compare, never dereference
        size_t width = 0, height = 0;
    };
    std::string function;
    std::vector<Bound> textures;
    std::vector<std::vector<std::byte>> bytes;

    // An index past the end and a slot without a texture both give a null, 0 by 0 Bound, so a
    // caller can't tell them apart.
    Bound texture(size_t index) const { return index < textures.size() ? textures[index] : Bound{}; }
    template <class T>
    T value(size_t index) const {
        T v{};
        EXPECT_LT(index, bytes.size());
        if (index >= bytes.size()) return v;
        EXPECT_EQ(bytes[index].size(), sizeof v) << function << " argument " << index;
        // T must be trivially copyable. The shorter length bounds the copy: 4 recorded bytes read
        // as a 16-byte T fill its first 4 bytes and leave the rest zero.
        std::memcpy(&v, bytes[index].data(), std::min(bytes[index].size(), sizeof v));
        return v;
    }
};

class DispatchLog {
  public:
    explicit DispatchLog(const void* command_queue)
        : queue_(static_cast<const mtl::CommandQueue*>(command_queue)),
          token_(mtl::addDispatchObserver([this](const mtl::DispatchRecord& r) { record(r); })) {}
    ~DispatchLog() { mtl::removeDispatchObserver(token_); }
    // A copy would remove the same token a second time, while the observer still pointed at the
    // first log.
    DispatchLog(const DispatchLog&) = delete;
    DispatchLog& operator=(const DispatchLog&) = delete;

    std::vector<Dispatch> dispatches() const {
        std::lock_guard lock(mutex_);
        return dispatches_;
    }
    std::vector<std::string> functions() const {
        std::vector<std::string> names;
        // dispatches() takes the mutex itself, so holding it here as well would deadlock.
        for (const auto& d : dispatches()) names.push_back(d.function);
        return names;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        dispatches_.clear();
    }

  private:
    void record(const mtl::DispatchRecord& r) {
        if (r.queue != queue_) return;
        Dispatch d;
        d.function = r.function;
        for (const mtl::Texture* t : r.textures)
            d.textures.push_back(t ? Dispatch::Bound{t, t->width(), t->height()} : Dispatch::Bound{});
        d.bytes = r.bytes;
        std::lock_guard lock(mutex_);
        dispatches_.push_back(std::move(d));
    }

    const mtl::CommandQueue* queue_;
    mutable std::mutex mutex_;
    std::vector<Dispatch> dispatches_;
    // Stays the last member: the observer is registered while token_ is initialised, and record()
    // needs mutex_ and dispatches_ to exist by then.
    std::uint64_t token_;
};

}  // namespace tamsolen::test
