#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gpu/colour/stream_space.h"

namespace tamsolen::processor {

// The input stream colour spaces the effect offers, in the order they were added, with a fallback
// space (Rec.709) that answers every lookup that misses. The host interface derives its own list
// from this one; the base registers nothing.
class StreamInput {
  public:
    // The answer of an index lookup that finds nothing.
    static constexpr std::size_t not_found = static_cast<std::size_t>(-1);

    StreamInput() = default;
    StreamInput(const StreamInput&) = default;
    StreamInput& operator=(const StreamInput&) = default;
    virtual ~StreamInput() = default;

    // Appends a copy; false, and nothing changes, when a space with the same id is listed.
    bool add(const _TSLN_StreamSpace_& space);

    std::size_t sources_size() const { return sources_.size(); }
    const std::vector<_TSLN_StreamSpace_>& get_source() const { return sources_; }

    // The space at `index`, or the fallback space when the index is `not_found` or out of range.
    virtual const _TSLN_StreamSpace_& get_source_by_index(std::size_t index) const;
    // The position of the first space with exactly this id or name, `not_found` when none has it.
    virtual std::size_t get_source_index_by_id(const std::string& id) const;
    virtual std::size_t get_source_index_by_name(const std::string& name) const;

  private:
    _TSLN_StreamSpace_ fallback_{};
    std::vector<_TSLN_StreamSpace_> sources_;
};

}  // namespace tamsolen::processor
