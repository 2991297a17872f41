/*
 * Serves a look-up from the map, or puts an unfulfilled slot there, loads the file with the mutex
 * free and then fulfils the slot's promise. The map and the recency list change together under the
 * mutex, while failures are kept apart by path. Slots taken out are gathered in a container that
 * outlives the lock, so that profiles are not destroyed while it is held.
 */
#pragma once

// The definitions of ProfileLutCache (profile_lut_cache.h), for the source file of each cache.

#include <sys/stat.h>

#include <exception>
#include <functional>
#include <future>
#include <utility>

#include "foundation/log.h"
#include "gpu/command.h"
#include "processing/passes/profile_lut_cache.h"

namespace tamsolen {

namespace profile_lut_cache_detail {

inline void combine(std::size_t& seed, std::size_t value) {
    // The shifted seed makes the order of the fields count; a plain xor would cancel two equal
    // hashes.
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

}  // namespace profile_lut_cache_detail

// A profile being loaded or loaded: every look-up of its key waits on the same result.
template <class Load>
struct ProfileLutCache<Load>::Slot {
    // Gives a null profile for a file that failed and rethrows for a load that threw. It stays
    // good for whoever copied the slot, even after the entry is evicted.
    std::shared_future<std::shared_ptr<Profile>> result;
};

template <class Load>
std::size_t ProfileLutCache<Load>::KeyHash::operator()(const Key& key) const {
    using profile_lut_cache_detail::combine;
    std::size_t seed = std::hash<const void*>{}(key.command_queue);
    combine(seed, std::hash<std::int32_t>{}(key.direction));
    combine(seed, std::hash<std::string>{}(key.path));
    combine(seed, std::hash<std::string>{}(key.space_id));
    combine(seed, std::hash<std::int32_t>{}(key.space_type));
    return seed;
}

// The callback holds `this`. The observer is the last member, so the mutex and the containers
// exist before a queue's end can reach them.
template <class Load>
ProfileLutCache<Load>::ProfileLutCache()
    : queue_observer(std::make_unique<QueueObserver>([this](const void* queue) { forget_queue(queue); })) {
    cache.max_load_factor(1.0f);
}

// The observer goes first, so that no queue's end reaches a cache being destroyed.
template <class Load>
ProfileLutCache<Load>::~ProfileLutCache() {
    queue_observer.reset();
}

template <class Load>
typename ProfileLutCache<Load>::Key ProfileLutCache<Load>::get_key(const void* command_queue,
                                                                   const std::string& path,
                                                                   const std::string&,
                                                                   const _TSLN_StreamSpace_& space,
                                                                   TSLN_TransformDirection direction) {
    return {command_queue, direction, path, space.id.str(), space.type};
}

template <class Load>
typename ProfileLutCache<Load>::FileStamp ProfileLutCache<Load>::stamp_of(const std::string& path) {
    struct stat status {};
    // A missing file gets the default stamp, which equals itself at the next look-up, so the file
    // counts as unchanged until it appears.
    if (::stat(path.c_str(), &status) != 0) return {};
    return {true, static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

template <class Load>
std::shared_ptr<typename Load::Profile> ProfileLutCache<Load>::get_lut(
    const void* command_queue, const std::string& path, const std::string& cache_dir,
    const std::vector<std::uint8_t>& key, const _TSLN_StreamSpace_& space, TSLN_TransformDirection direction,
    const std::string& library_path) const {
    return find(command_queue, path, cache_dir, key, space, direction, false, library_path).profile;
}

template <class Load>
typename ProfileLutCache<Load>::Lookup ProfileLutCache<Load>::find(
    const void* command_queue, const std::string& path, const std::string& cache_dir,
    const std::vector<std::uint8_t>& key, const _TSLN_StreamSpace_& space, TSLN_TransformDirection direction,
    bool report, const std::string& library_path) const {
    if (path.empty()) return {};
    const Key id = get_key(command_queue, path, cache_dir, space, direction);
    std::vector<std::shared_ptr<Slot>> released;

    std::unique_lock lock(mutex);
    if (auto hit = cache.find(id); hit != cache.end()) {
        // Splicing relinks the node without invalidating iterators, so the stored position stays
        // right.
        recency.splice(recency.begin(), recency, hit->second.position);
        // Copied because another look-up may evict the entry once the mutex is free.
        const std::shared_ptr<Slot> slot = hit->second.slot;
        lock.unlock();
        return {slot->result.get(), {}};
    }

    // A file that failed is tried again only once it has changed; the reader's plain copy of it
    // is then not trusted either.
    const FileStamp stamp = stamp_of(path);
    bool refresh = false;
    // Failures go by path alone, so on a miss one failure answers for every queue, space and
    // direction of that file.
    if (auto failed = failures.find(path); failed != failures.end()) {
        if (failed->second.stamp == stamp) {
            Lookup result;
            if (report && !failed->second.reported) {
                failed->second.reported = true;
                result.failure = failed->second.reason;
            }
            return result;
        }
        failures.erase(failed);
        refresh = true;
    }

    std::promise<std::shared_ptr<Profile>> promise;
    auto slot = std::make_shared<Slot>();
    slot->result = promise.get_future().share();
    // Published before the unlock, so that a second look-up of the key waits on this load instead
    // of starting its own.
    recency.push_front(id);
    cache.emplace(id, Entry{slot, recency.begin()});
    trim(released);
    lock.unlock();
    released.clear();

    std::string reason;
    std::shared_ptr<Profile> profile;
    try {
        auto reader = Load::Reader::Open(path, key, cache_dir, refresh);
        if (!reader) {
            reason = reader.error().message();
        } else {
            Load::opened(*reader, path, cache_dir);
            profile = Load::make(command_queue, space, direction, library_path);
            if (Error error = profile->load(*reader)) {
                reason = error.message();
                profile.reset();
            }
        }
    } catch (...) {
        // The entry goes before the waiters are woken, and no failure is recorded: they get the
        // exception, and the next look-up loads again.
        lock.lock();
        remove_if_current(id, slot, released);
        lock.unlock();
        promise.set_exception(std::current_exception());
        throw;
    }

    if (!profile) {
        log::print(Load::error_format, reason.c_str());
        // Both changes share one lock, or a look-up between them would find neither entry nor
        // failure and load the bad file again.
        lock.lock();
        remove_if_current(id, slot, released);
        // The stamp predates the opening, so a file replaced during the load no longer matches it
        // and is retried.
        failures[path] = Failure{stamp, reason, report};
        lock.unlock();
        promise.set_value(nullptr);
        return {nullptr, report ? reason : std::string()};
    }
    promise.set_value(profile);
    return {profile, {}};
}

template <class Load>
void ProfileLutCache<Load>::trim(std::vector<std::shared_ptr<Slot>>& released) const {
    // The caller holds the mutex. The new key is at the front, so with 32 profiles held a 33rd
    // pushes out the one at the back, even if that is still loading.
    while (cache.size() > kCapacity) {
        auto oldest = cache.find(recency.back());
        released.push_back(std::move(oldest->second.slot));
        cache.erase(oldest);
        recency.pop_back();
    }
}

template <class Load>
void ProfileLutCache<Load>::remove_if_current(const Key& key, const std::shared_ptr<Slot>& slot,
                                              std::vector<std::shared_ptr<Slot>>& released) const {
    auto entry = cache.find(key);
    // During the load the entry may have been evicted or forgotten and the key loaded anew by
    // another look-up; that newer slot must stay.
    if (entry == cache.end() || entry->second.slot != slot) return;
    released.push_back(std::move(entry->second.slot));
    recency.erase(entry->second.position);
    cache.erase(entry);
}

template <class Load>
void ProfileLutCache<Load>::invalidate() {
    std::unordered_map<Key, Entry, KeyHash> dropped;
    {
        std::lock_guard lock(mutex);
        // Loads in progress keep their own slots and still answer their waiters.
        dropped.swap(cache);
        recency.clear();
        failures.clear();
    }
}

template <class Load>
void ProfileLutCache<Load>::forget_queue(const void* command_queue) {
    // Declared before the guard, so it is destroyed after the unlock.
    std::vector<std::shared_ptr<Slot>> released;
    std::lock_guard lock(mutex);
    for (auto entry = cache.begin(); entry != cache.end();) {
        if (entry->first.command_queue != command_queue) {
            ++entry;
            continue;
        }
        released.push_back(std::move(entry->second.slot));
        recency.erase(entry->second.position);
        entry = cache.erase(entry);
    }
}

template <class Load>
std::size_t ProfileLutCache<Load>::size() const {
    std::lock_guard lock(mutex);
    return cache.size();
}

// True for a profile still being loaded, too.
template <class Load>
bool ProfileLutCache<Load>::contains(const Key& key) const {
    std::lock_guard lock(mutex);
    return cache.contains(key);
}

}  // namespace tamsolen
