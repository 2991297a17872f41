#include "processing/passes/camera_profile_cache.h"

#include <sys/stat.h>

#include <exception>
#include <functional>
#include <future>
#include <utility>

#include "foundation/log.h"
#include "profiles/camera_lut_xmp.h"

namespace tamsolen {

namespace {

constexpr const char* kCacheError = " **********  Camera Profile Cache error: %s";

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

}  // namespace

// A profile being loaded or loaded: every look-up of its key waits on the same result.
struct camera_profile_cache::Slot {
    std::shared_future<std::shared_ptr<CameraProfile>> result;
};

CameraProfile::CameraProfile(const void* command_queue, const _TSLN_StreamSpace_& space,
                             TSLN_TransformDirection direction, bool wait_completed,
                             const std::string& library_path)
    : Command(command_queue, wait_completed),
      space(space),
      direction(direction),
      library_path(library_path) {}

CameraProfile::~CameraProfile() = default;

Error CameraProfile::load(const CameraLutXmp& reader) {
    CLutSquareInput input(get_command_queue());
    if (Error error = input.load_from_image(reader.get_clut())) return error;
    // The table in 32-bit floats: the image's 16-bit levels reach the picture as they are, and an
    // identity profile gives the picture back within a 16-bit step.
    lut = std::make_shared<CLutTransform>(get_command_queue(), input, CLut::lut3d, 0, space, direction,
                                          Command::WAIT_UNTIL_COMPLETED, library_path,
                                          TextureDesc::rgba32float);
    return Error::ok();
}

std::size_t camera_profile_cache::KeyHash::operator()(const Key& key) const {
    std::size_t seed = std::hash<const void*>{}(key.command_queue);
    combine(seed, std::hash<std::int32_t>{}(key.direction));
    combine(seed, std::hash<std::string>{}(key.path));
    combine(seed, std::hash<std::string>{}(key.space_id));
    combine(seed, std::hash<std::int32_t>{}(key.space_type));
    return seed;
}

camera_profile_cache::camera_profile_cache()
    : queue_observer(std::make_unique<QueueObserver>([this](const void* queue) { forget_queue(queue); })) {
    cache.max_load_factor(1.0f);
}

// The observer goes first, so that no queue's end reaches a cache being destroyed.
camera_profile_cache::~camera_profile_cache() {
    queue_observer.reset();
}

camera_profile_cache::Key camera_profile_cache::get_key(const void* command_queue, const std::string& path,
                                                        const std::string&, const _TSLN_StreamSpace_& space,
                                                        TSLN_TransformDirection direction) {
    return {command_queue, direction, path, space.id.str(), space.type};
}

camera_profile_cache::FileStamp camera_profile_cache::stamp_of(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return {true, static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

std::shared_ptr<CameraProfile> camera_profile_cache::get_lut(
    const void* command_queue, const std::string& path, const std::string& cache_dir,
    const std::vector<std::uint8_t>& key, const _TSLN_StreamSpace_& space, TSLN_TransformDirection direction,
    const std::string& library_path) const {
    return find(command_queue, path, cache_dir, key, space, direction, false, library_path).profile;
}

camera_profile_cache::Lookup camera_profile_cache::find(const void* command_queue, const std::string& path,
                                                        const std::string& cache_dir,
                                                        const std::vector<std::uint8_t>& key,
                                                        const _TSLN_StreamSpace_& space,
                                                        TSLN_TransformDirection direction, bool report,
                                                        const std::string& library_path) const {
    if (path.empty()) return {};
    const Key id = get_key(command_queue, path, cache_dir, space, direction);
    std::vector<std::shared_ptr<Slot>> released;

    std::unique_lock lock(mutex);
    if (auto hit = cache.find(id); hit != cache.end()) {
        recency.splice(recency.begin(), recency, hit->second.position);
        const std::shared_ptr<Slot> slot = hit->second.slot;
        lock.unlock();
        return {slot->result.get(), {}};
    }

    // A file that failed is tried again only once it has changed; the reader's plain copy of it
    // is then not trusted either.
    const FileStamp stamp = stamp_of(path);
    bool refresh = false;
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

    std::promise<std::shared_ptr<CameraProfile>> promise;
    auto slot = std::make_shared<Slot>();
    slot->result = promise.get_future().share();
    recency.push_front(id);
    cache.emplace(id, Entry{slot, recency.begin()});
    trim(released);
    lock.unlock();
    released.clear();

    std::string reason;
    std::shared_ptr<CameraProfile> profile;
    try {
        auto reader = CameraLutXmp::Open(path, key, cache_dir, refresh);
        if (!reader) {
            reason = reader.error().message();
        } else {
            profile = std::make_shared<CameraProfile>(command_queue, space, direction,
                                                      Command::WAIT_UNTIL_COMPLETED, library_path);
            if (Error error = profile->load(*reader)) {
                reason = error.message();
                profile.reset();
            }
        }
    } catch (...) {
        lock.lock();
        remove_if_current(id, slot, released);
        lock.unlock();
        promise.set_exception(std::current_exception());
        throw;
    }

    if (!profile) {
        log::print(kCacheError, reason.c_str());
        lock.lock();
        remove_if_current(id, slot, released);
        failures[path] = Failure{stamp, reason, report};
        lock.unlock();
        promise.set_value(nullptr);
        return {nullptr, report ? reason : std::string()};
    }
    promise.set_value(profile);
    return {profile, {}};
}

void camera_profile_cache::trim(std::vector<std::shared_ptr<Slot>>& released) const {
    while (cache.size() > kCapacity) {
        auto oldest = cache.find(recency.back());
        released.push_back(std::move(oldest->second.slot));
        cache.erase(oldest);
        recency.pop_back();
    }
}

void camera_profile_cache::remove_if_current(const Key& key, const std::shared_ptr<Slot>& slot,
                                             std::vector<std::shared_ptr<Slot>>& released) const {
    auto entry = cache.find(key);
    if (entry == cache.end() || entry->second.slot != slot) return;
    released.push_back(std::move(entry->second.slot));
    recency.erase(entry->second.position);
    cache.erase(entry);
}

void camera_profile_cache::invalidate() {
    std::unordered_map<Key, Entry, KeyHash> dropped;
    {
        std::lock_guard lock(mutex);
        dropped.swap(cache);
        recency.clear();
        failures.clear();
    }
}

void camera_profile_cache::forget_queue(const void* command_queue) {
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

std::size_t camera_profile_cache::size() const {
    std::lock_guard lock(mutex);
    return cache.size();
}

bool camera_profile_cache::contains(const Key& key) const {
    std::lock_guard lock(mutex);
    return cache.contains(key);
}

}  // namespace tamsolen
