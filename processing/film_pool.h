#pragma once

// A pool of film chains per command queue: a caller takes a chain for its queue, brings it to its
// state with Film::update_state, runs it and gives it back, instead of building a chain per frame.
// The render road keeps a chain of its own for each effect instance (KeptFilm in film.h); the
// plug-in only asks the pool, when it is loaded and unloaded, whether any chain is out.
//
// Chains are built outside the pool's lock, from the state the caller asks with. A pool holds at
// most kMaxChains chains for each of at most kMaxQueues queues; asking beyond that is an error.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "processing/film.h"
#include "state/state.h"

namespace tamsolen::processor {

struct filter_item {
    filter_item(bool in_use, std::shared_ptr<Film> filter) : in_use(in_use), filter(std::move(filter)) {}
    bool in_use = false;
    std::shared_ptr<Film> filter;
};

// The chains of one command queue, in the order they were made. Not locked: the cache serialises
// every use.
class filter_pool {
  public:
    explicit filter_pool(const void* command_queue) : command_queue(command_queue) {}

    // The first free chain, now in use; null when every chain is in use.
    std::shared_ptr<Film> get_next_free_filter();
    // Keeps a chain made for this queue, in use; false when the pool is full.
    bool add_in_use(const std::shared_ptr<Film>& film, std::size_t max_chains);
    // Frees the chain when it is this pool's and in use.
    bool return_command_queue(const std::shared_ptr<Film>& film);
    bool in_progress() const;
    std::size_t size() const { return items.size(); }

    const void* command_queue;
    std::vector<std::shared_ptr<filter_item>> items;
};

class cache {
  public:
    static constexpr std::size_t kMaxChains = 16;
    static constexpr std::size_t kMaxQueues = 64;

    // Chains use the kernel library at `library_path`; empty for the installed one.
    explicit cache(std::string library_path = "");
    ~cache();
    cache(const cache&) = delete;
    cache& operator=(const cache&) = delete;

    // A chain for the queue, no longer free: a free one of the queue's pool, else a new one built
    // from `state`. Throws std::runtime_error when the pool may hold no more; a chain that cannot
    // be built throws what building it threw.
    std::shared_ptr<Film> acquire(const void* command_queue, const State& state);
    // True when the chain was handed out by this cache and not yet returned; it is then free.
    bool return_filter(const std::shared_ptr<Film>& film);
    // Forgets every pool; chains still held elsewhere live on, and returning them answers false.
    void clear();
    // Whether any chain of any pool is handed out.
    bool has_in_progress() const;

  private:
    const std::string library_path;
    mutable std::mutex mutex;
    std::unordered_map<const void*, std::shared_ptr<filter_pool>> pools;
};

}  // namespace tamsolen::processor
