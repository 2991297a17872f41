/*
 * Runs a list of kernels and nested filters in order, each step reading what the step before it
 * wrote. Filter::process alternates the outputs between two intermediate textures, ping and pong,
 * or works in place when emplace is set. The result reaches the destination either because the
 * last step writes it directly or through a final copy. Items are switched on and off by index or
 * by pointer, and a change counts from the next process call.
 */
#include "gpu/filter.h"

#include <type_traits>
#include <vector>

#include "gpu/passes/pass_kernel.h"

namespace tamsolen {

namespace {
constexpr const char* kDefaultName = "N8tamsolen6FilterE";
}

namespace impl {

class FilterImlp {
  public:
    // The add overloads fill either kernel or filter and leave the other null; process uses that
    // to tell them apart. For a nested filter, emplace is handed on to its own process call.
    struct Item {
        std::shared_ptr<Kernel> kernel;
        std::shared_ptr<Filter> filter;
        bool enabled = true;
        bool emplace = false;
    };

    FilterImlp(const void* command_queue, std::shared_ptr<TextureHolder> source,
               std::shared_ptr<TextureHolder> destination, bool wait_until_completed,
               std::string library_path)
        : command_queue(command_queue),
          source(std::move(source)),
          destination(std::move(destination)),
          wait_until_completed(wait_until_completed),
          library_path(std::move(library_path)) {}

    const void* command_queue;
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;
    bool wait_until_completed;
    std::string library_path;
    std::vector<std::shared_ptr<Item>> items;
    // With emplace, both of these are aliases of the destination, or of the source when there is
    // no destination.
    std::shared_ptr<TextureHolder> ping;
    std::shared_ptr<TextureHolder> pong;

    void copy(const std::shared_ptr<TextureHolder>& from, const std::shared_ptr<TextureHolder>& to) const {
        PassKernel(command_queue, from, to, wait_until_completed, library_path).process();
    }

    // The existing intermediate when it has the description, else a new one with the label.
    std::shared_ptr<TextureHolder> intermediate(std::shared_ptr<TextureHolder>& held, const TextureDesc& desc,
                                                const std::string& label) const {
        // held refers to the ping or pong member itself, so a new texture replaces the old one
        // there and later calls with the same description can reuse it.
        if (!held || held->get_desc() != desc) {
            TextureDesc labelled = desc;
            labelled.label = label;
            held = TextureHolder::Make(command_queue, labelled);
        }
        return held;
    }

    // Also refuses the -1 that index_of returns for an unknown object, which is why the lookups by
    // pointer need no check of their own.
    bool in_range(int index) const { return index >= 0 && static_cast<size_t>(index) < items.size(); }

    template <class Object>
    int index_of(const std::shared_ptr<Object>& object) const {
        // Without this test a null kernel would match the first nested filter, whose kernel
        // pointer is null, and a null filter the first kernel item.
        if (!object) return -1;
        // An object added twice is found at its first place only; the later one can be reached by
        // index.
        for (size_t i = 0; i < items.size(); ++i) {
            if constexpr (std::is_same_v<Object, Kernel>) {
                if (items[i]->kernel == object) return static_cast<int>(i);
            } else {
                if (items[i]->filter == object) return static_cast<int>(i);
            }
        }
        return -1;
    }
};

}  // namespace impl

Filter::Filter(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
               const std::string& library_path)
    : impl_(std::make_shared<impl::FilterImlp>(command_queue, source, destination, wait_until_completed,
                                               library_path)) {}

Filter::~Filter() = default;

Filter& Filter::add(const std::shared_ptr<Kernel>& kernel, bool enabled, bool emplace) {
    impl_->items.push_back(
        std::make_shared<impl::FilterImlp::Item>(impl::FilterImlp::Item{kernel, nullptr, enabled, emplace}));
    return *this;
}

Filter& Filter::add(const std::shared_ptr<Filter>& filter, bool enabled, bool emplace) {
    impl_->items.push_back(
        std::make_shared<impl::FilterImlp::Item>(impl::FilterImlp::Item{nullptr, filter, enabled, emplace}));
    return *this;
}

Filter& Filter::process(bool emplace) {
    impl::FilterImlp& d = *impl_;
    const auto source = d.source;
    const auto destination = d.destination;
    // Without a source nothing runs and the destination is left untouched.
    if (!source) return *this;

    if (d.items.empty()) {
        // An empty list acts as a plain copy, skipped when both ends are the same texture.
        if (destination && destination != source) d.copy(source, destination);
        return *this;
    }

    // Without emplace the intermediates take the larger of the two descriptions, so that a larger
    // destination loses no resolution on the way.
    TextureDesc desc = source->get_desc();
    if (!emplace && destination && destination->get_length() > source->get_length())
        desc = destination->get_desc();
    desc.mem_flags = MemoryDesc::device_only;
    desc.label.clear();
    // Takes name as it is, without the fallback of get_name, so an unnamed filter labels its
    // texture "Filter[] ping texture".
    const std::string label = "Filter[" + name + "] ";

    if (emplace) {
        // Each step then writes this one texture: the first reads the source, and later ones read
        // and write the same texture. Without a destination the source itself is overwritten.
        d.ping = destination ? destination : source;
        d.pong = d.ping;
    } else {
        d.intermediate(d.ping, desc, label + "ping texture");
    }
    // A destination with another description is never written by a step directly; it gets its
    // content from the copy at the end.
    const bool descriptions_match = destination && source->get_desc() == destination->get_desc();

    auto current = source;
    size_t ran = 0;
    bool wrote_destination = false;
    for (size_t i = 0; i < d.items.size(); ++i) {
        const impl::FilterImlp::Item& item = *d.items[i];
        if (!item.enabled) continue;
        std::shared_ptr<TextureHolder> output;
        // Counts the steps that ran, not the list position, so that a disabled item does not break
        // the alternation. With the middle one of three items off, the third has ran = 1 and
        // writes pong while reading ping; going by its index 2, it would read and write ping.
        if (ran % 2 == 0) {
            output = d.ping;
        } else {
            // Pong is made only when a second step needs it.
            output = emplace ? d.pong : d.intermediate(d.pong, desc, label + "pong texture");
        }
        // ran == i holds only if no item was skipped so far. With the middle one of three off, the
        // last step has i = 2 and ran = 1, so it writes pong and the copy below fills the
        // destination.
        const bool last_of_all = i + 1 == d.items.size() && ran == i;
        if (last_of_all && descriptions_match) {
            output = destination;
            wrote_destination = true;
        }
        if (item.kernel) {
            item.kernel->process(current, output);
        } else if (item.filter) {
            item.filter->process(current, output, item.emplace);
        }
        current = output;
        ++ran;
    }

    // After an emplace run the result is already in place. If all items were disabled, current is
    // still the source, and this copies it unchanged into a different destination.
    if (!(emplace && ran > 0) && !wrote_destination && destination && current != destination)
        d.copy(current, destination);

    // Keeping them saves allocating new intermediates on the next call, at the price of their
    // memory in between.
    if (!keep_textures) {
        d.ping.reset();
        d.pong.reset();
    }
    return *this;
}

// The textures stay set, so a later process(emplace) works on the same pair.
Filter& Filter::process(const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination, bool emplace) {
    set_source(source);
    set_destination(destination);
    return process(emplace);
}

Filter& Filter::process() {
    return process(false);
}

Filter& Filter::process(const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination) {
    return process(source, destination, false);
}

std::shared_ptr<TextureHolder> Filter::get_source() const {
    return impl_->source;
}
std::shared_ptr<TextureHolder> Filter::get_destination() const {
    return impl_->destination;
}
void Filter::set_source(const std::shared_ptr<TextureHolder>& source) {
    impl_->source = source;
}
void Filter::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    impl_->destination = destination;
}

bool Filter::is_enable(int index) const {
    return impl_->in_range(index) && impl_->items[static_cast<size_t>(index)]->enabled;
}

// Returns whether the item exists, not its former state; an index outside the list changes
// nothing.
bool Filter::set_enable(int index, bool enabled) {
    if (!impl_->in_range(index)) return false;
    impl_->items[static_cast<size_t>(index)]->enabled = enabled;
    return true;
}

int Filter::get_index_of(const std::shared_ptr<Kernel>& kernel) const {
    return impl_->index_of(kernel);
}
int Filter::get_index_of(const std::shared_ptr<Filter>& filter) const {
    return impl_->index_of(filter);
}
// False means either switched off or not in this filter; get_index_of tells the two apart.
bool Filter::is_enable(const std::shared_ptr<Kernel>& kernel) const {
    return is_enable(get_index_of(kernel));
}
bool Filter::is_enable(const std::shared_ptr<Filter>& filter) const {
    return is_enable(get_index_of(filter));
}
bool Filter::set_enable(const std::shared_ptr<Kernel>& kernel, bool enabled) {
    return set_enable(get_index_of(kernel), enabled);
}
bool Filter::set_enable(const std::shared_ptr<Filter>& filter, bool enabled) {
    return set_enable(get_index_of(filter), enabled);
}

// For a nested filter's index this succeeds with a null kernel, so a caller has to test the
// pointer as well as the result. Only an index outside the list gives the error.
nonstd::expected<std::shared_ptr<Kernel>> Filter::get_item_at(int index) const {
    if (!impl_->in_range(index)) return nonstd::make_unexpected(Error(CommonError::size_mismatch, ""));
    return impl_->items[static_cast<size_t>(index)]->kernel;
}

std::string Filter::get_name() const {
    return name.empty() ? kDefaultName : name;
}

const void* Filter::get_command_queue() const {
    return impl_->command_queue;
}

}  // namespace tamsolen
