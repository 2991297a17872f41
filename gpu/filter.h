#pragma once

#include <memory>
#include <string>

#include "foundation/error.h"
#include "gpu/command.h"

namespace tamsolen {

namespace impl {
class FilterImlp;
}

// Runs an ordered list of passes and nested chains from one source texture to one destination
// texture through two intermediate textures, ping and pong, used in turn.
class Filter : public std::enable_shared_from_this<Filter> {
  public:
    Filter(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path);
    virtual ~Filter();

    // Appends an item. `emplace` is handed to a nested chain's process; it does nothing for a kernel.
    Filter& add(const std::shared_ptr<Kernel>& kernel, bool enabled, bool emplace);
    Filter& add(const std::shared_ptr<Filter>& filter, bool enabled, bool emplace);

    // Runs the enabled items. With `emplace` every item after the first works in the destination
    // itself; without, the items alternate between ping and pong, the last writing the destination
    // directly when source and destination have equal descriptions, else a final copy.
    virtual Filter& process(bool emplace);
    virtual Filter& process(const std::shared_ptr<TextureHolder>& source,
                            const std::shared_ptr<TextureHolder>& destination, bool emplace);
    virtual Filter& process();
    Filter& process(const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination);

    virtual std::shared_ptr<TextureHolder> get_source() const;
    virtual std::shared_ptr<TextureHolder> get_destination() const;
    virtual void set_source(const std::shared_ptr<TextureHolder>& source);
    virtual void set_destination(const std::shared_ptr<TextureHolder>& destination);

    // False (and, for set_enable, no change) for an index outside the list.
    bool is_enable(int index) const;
    bool set_enable(int index, bool enabled);
    // The first item holding the object; -1 when none does, also for an empty pointer.
    int get_index_of(const std::shared_ptr<Kernel>& kernel) const;
    int get_index_of(const std::shared_ptr<Filter>& filter) const;
    bool is_enable(const std::shared_ptr<Kernel>& kernel) const;
    bool is_enable(const std::shared_ptr<Filter>& filter) const;
    bool set_enable(const std::shared_ptr<Kernel>& kernel, bool enabled);
    bool set_enable(const std::shared_ptr<Filter>& filter, bool enabled);
    // The item's kernel (empty for a nested chain); Error 503 for an index outside the list.
    nonstd::expected<std::shared_ptr<Kernel>> get_item_at(int index) const;

    // The name, or the class's own name while it is empty.
    std::string get_name() const;
    const void* get_command_queue() const;

  protected:
    std::string name;
    // Keeps ping and pong from one run to the next instead of releasing them.
    bool keep_textures = false;

  private:
    std::shared_ptr<impl::FilterImlp> impl_;
};

}  // namespace tamsolen
