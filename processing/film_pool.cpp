/*
 * Hands out film chains per command queue and takes them back, so that a chain can serve again. A
 * request first looks for a free chain in the queue's pool; failing that, it builds one with the
 * mutex released, then locks again to store it, marked in use. A returned chain is found through
 * its own command queue and only has its flag cleared. The cache's one mutex guards the map, the
 * pools and their flags.
 */
#include "processing/film_pool.h"

#include <stdexcept>
#include <utility>

#include "foundation/error.h"
#include "foundation/log.h"

namespace tamsolen::processor {

namespace {
// The number in brackets is the count of chains in the pool, not the index of the chain.
constexpr const char* kGetFree = " *** GET next free filter from pool[%i]: %p";
constexpr const char* kGetNew = " *** GET new filter from pool[%i]: %p";
constexpr const char* kReturn = " *** RETURN a filter from pool[%i]: %p";
constexpr const char* kTooManyChains = "the film-chain pool of a command queue holds no more than %zu chains";
constexpr const char* kTooManyQueues = "the film-chain pool holds chains for no more than %zu command queues";
}  // namespace

std::shared_ptr<Film> filter_pool::get_next_free_filter() {
    for (const auto& item : items) {
        if (item->in_use) continue;
        item->in_use = true;
        log::print(kGetFree, static_cast<int>(items.size()), static_cast<const void*>(item->filter.get()));
        return item->filter;
    }
    return nullptr;
}

bool filter_pool::add_in_use(const std::shared_ptr<Film>& film, std::size_t max_chains) {
    if (!film || items.size() >= max_chains) return false;
    items.push_back(std::make_shared<filter_item>(true, film));
    log::print(kGetNew, static_cast<int>(items.size()), static_cast<const void*>(film.get()));
    return true;
}

bool filter_pool::return_command_queue(const std::shared_ptr<Film>& film) {
    if (!film) return false;
    for (const auto& item : items) {
        // Requiring the flag makes a second return of the same chain answer false.
        if (item->filter != film || !item->in_use) continue;
        item->in_use = false;
        log::print(kReturn, static_cast<int>(items.size()), static_cast<const void*>(film.get()));
        return true;
    }
    return false;
}

bool filter_pool::in_progress() const {
    for (const auto& item : items)
        if (item->in_use) return true;
    return false;
}

cache::cache(std::string library_path) : library_path(std::move(library_path)) {}

cache::~cache() = default;

// A reused chain comes back as its last user left it: `state` goes only into a newly built one.
std::shared_ptr<Film> cache::acquire(const void* command_queue, const State& state) {
    {
        std::lock_guard lock(mutex);
        const auto found = pools.find(command_queue);
        if (found != pools.end()) {
            if (auto film = found->second->get_next_free_filter()) return film;
            // Checked before building, so that a full pool costs no pipeline work; the same limit
            // is tested again when the chain is stored.
            if (found->second->size() >= kMaxChains)
                throw std::runtime_error(error_string(kTooManyChains, kMaxChains));
        } else if (pools.size() >= kMaxQueues) {
            throw std::runtime_error(error_string(kTooManyQueues, kMaxQueues));
        }
    }
    // Building a chain builds every pass's pipeline: other queues' callers need not wait for it.
    auto film = std::make_shared<Film>(command_queue, state, false, nullptr, nullptr, OverlaySettings{},
                                       Command::WAIT_UNTIL_COMPLETED, library_path);

    std::lock_guard lock(mutex);
    // For a queue without a pool this inserts a null entry, which already counts in size().
    auto& pool = pools[command_queue];
    if (!pool) {
        // Hence > here but >= above: with 64 other queues stored meanwhile, the size is now 65,
        // and the null entry is taken out again before throwing.
        if (pools.size() > kMaxQueues) {
            pools.erase(command_queue);
            throw std::runtime_error(error_string(kTooManyQueues, kMaxQueues));
        }
        pool = std::make_shared<filter_pool>(command_queue);
    }
    // Another caller may have filled the pool meanwhile.
    if (!pool->add_in_use(film, kMaxChains))
        throw std::runtime_error(error_string(kTooManyChains, kMaxChains));
    return film;
}

bool cache::return_filter(const std::shared_ptr<Film>& film) {
    if (!film) return false;
    std::lock_guard lock(mutex);
    const auto found = pools.find(film->get_command_queue());
    return found != pools.end() && found->second->return_command_queue(film);
}

void cache::clear() {
    // Declared outside the locked block, so it is destroyed after the mutex is released.
    std::unordered_map<const void*, std::shared_ptr<filter_pool>> dropped;
    {
        std::lock_guard lock(mutex);
        dropped.swap(pools);
    }
    // The chains go outside the lock.
}

bool cache::has_in_progress() const {
    std::lock_guard lock(mutex);
    for (const auto& [queue, pool] : pools)
        if (pool->in_progress()) return true;
    return false;
}

}  // namespace tamsolen::processor
