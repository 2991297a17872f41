/*
 * Keeps the spaces in the order they were added and answers each id or name query with one linear
 * scan that compares text exactly. The duplicate check in add runs the same scan on ids, so two
 * spaces may share a name but not an id. An index found by a lookup goes on to
 * get_source_by_index.
 */
#include "state/stream_input.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tamsolen::processor {

namespace {

template <class Field>
std::size_t first_index(const std::vector<_TSLN_StreamSpace_>& sources, std::string_view text, Field field) {
    // The member pointer selects the field, so ids and names share this search.
    const auto found =
        std::ranges::find_if(sources, [&](const _TSLN_StreamSpace_& space) { return space.*field == text; });
    return found == sources.end() ? StreamInput::not_found
                                  : static_cast<std::size_t>(std::distance(sources.begin(), found));
}

}  // namespace

bool StreamInput::add(const _TSLN_StreamSpace_& space) {
    if (first_index(sources_, space.id.view(), &_TSLN_StreamSpace_::id) != not_found) return false;
    sources_.push_back(space);
    return true;
}

const _TSLN_StreamSpace_& StreamInput::get_source_by_index(std::size_t index) const {
    // not_found is the largest size_t, so this one test catches it too.
    return index < sources_.size() ? sources_[index] : fallback_;
}

std::size_t StreamInput::get_source_index_by_id(const std::string& id) const {
    return first_index(sources_, id, &_TSLN_StreamSpace_::id);
}

std::size_t StreamInput::get_source_index_by_name(const std::string& name) const {
    return first_index(sources_, name, &_TSLN_StreamSpace_::name);
}

}  // namespace tamsolen::processor
