#pragma once

// The process-wide caches of profile LUTs (camera and film profiles): each LUT file is read,
// deciphered, decoded and converted into 3D LUT textures once, and every later frame only looks it
// up.
//
// A cache holds at most `kCapacity` profiles and lets the least recently used go first; a pass that
// still holds a profile keeps it usable. A profile is loaded outside the cache's lock: a look-up of
// the profile being loaded waits for that load, every other look-up goes on. A file that cannot be
// loaded is remembered with its size and modification time and tried again only when either
// changes; the first look-up that is told about such a failure reports it, no later one. What the
// cache built for a command queue goes when the queue is destroyed.
//
// `Load` says what one kind of profile is made of:
//   using Profile = …;                         the loaded profile (a Command with load(Reader))
//   using Reader = …;                          the LUT file's reader
//   static constexpr const char* error_format; the log line of a failure, with one %s
//   static nonstd::expected<Reader> open(path, key, cache_dir, bool refresh);
//   static std::shared_ptr<Profile> make(queue, space, direction, library_path);
//   static void opened(const Reader&, path, cache_dir);   told of every file opened for a load
// The definitions are in profile_lut_cache_impl.h, instantiated by each cache's own source file.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/colour/stream_space.h"
#include "gpu/queue_observer.h"

namespace tamsolen {

template <class Load>
class ProfileLutCache {
  public:
    using Profile = typename Load::Profile;
    static constexpr std::size_t kCapacity = 32;

    // What tells one profile LUT from another. The cache folder is not part of it: it only says
    // where the reader keeps its plain copy of the file.
    struct Key {
        const void* command_queue = nullptr;
        TSLN_TransformDirection direction = TSLN_NoTransform;
        std::string path;
        std::string space_id;
        std::int32_t space_type = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // The profile found (empty when there is none) and, for the one look-up that reports it, why
    // the profile's file could not be loaded.
    struct Lookup {
        std::shared_ptr<Profile> profile;
        std::string failure;
    };

    ProfileLutCache();
    ~ProfileLutCache();
    ProfileLutCache(const ProfileLutCache&) = delete;
    ProfileLutCache& operator=(const ProfileLutCache&) = delete;

    // The profile of the file at `path` for the queue, space and direction, loaded on a miss with
    // the cipher key `key`; empty for an empty path or a file that cannot be loaded. Exceptions of
    // the GPU layer while a LUT is built reach the caller and leave nothing in the cache.
    std::shared_ptr<Profile> get_lut(const void* command_queue, const std::string& path,
                                     const std::string& cache_dir, const std::vector<std::uint8_t>& key,
                                     const _TSLN_StreamSpace_& space, TSLN_TransformDirection direction,
                                     const std::string& library_path = "") const;
    // The same, and with `report` the failure of the file when no look-up has reported it yet.
    Lookup find(const void* command_queue, const std::string& path, const std::string& cache_dir,
                const std::vector<std::uint8_t>& key, const _TSLN_StreamSpace_& space,
                TSLN_TransformDirection direction, bool report, const std::string& library_path = "") const;

    static Key get_key(const void* command_queue, const std::string& path, const std::string& cache_dir,
                       const _TSLN_StreamSpace_& space, TSLN_TransformDirection direction);

    // Forgets every profile and every failure.
    void invalidate();
    // Forgets what was built for the queue.
    void forget_queue(const void* command_queue);

    std::size_t size() const;
    bool contains(const Key& key) const;

  private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Slot;
    struct Entry {
        std::shared_ptr<Slot> slot;
        typename std::list<Key>::iterator position;  // in `recency`, the most recent first
    };
    // A file's identity as far as a retry cares: whether it is there, its size and its time.
    struct FileStamp {
        bool exists = false;
        std::int64_t size = 0;
        std::int64_t mtime_seconds = 0;
        std::int64_t mtime_nanoseconds = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct Failure {
        FileStamp stamp;
        std::string reason;
        bool reported = false;
    };

    static FileStamp stamp_of(const std::string& path);
    // Drops least recently used entries above the capacity into `released`, which the caller
    // destroys after unlocking.
    void trim(std::vector<std::shared_ptr<Slot>>& released) const;
    void remove_if_current(const Key& key, const std::shared_ptr<Slot>& slot,
                           std::vector<std::shared_ptr<Slot>>& released) const;

    mutable std::mutex mutex;
    mutable std::unordered_map<Key, Entry, KeyHash> cache;
    mutable std::list<Key> recency;
    mutable std::unordered_map<std::string, Failure> failures;
    std::unique_ptr<QueueObserver> queue_observer;
};

}  // namespace tamsolen
