#pragma once

// The JSON form of the state: the preset format exchanged with the LUT generator. One object under
// the root key, every versioned record tagged with its version in the first object of its type.

#include <cstddef>
#include <iosfwd>

#include "foundation/error.h"
#include "state/state.h"

namespace tamsolen::state_json {

inline constexpr const char* root_key = "state";

// A preset is a handful of levels deep; anything far deeper is not a preset, and refusing it keeps
// a hostile document from exhausting the stack of the recursive JSON reader.
inline constexpr std::size_t max_depth = 64;

// Writes `state` exactly as it is, each record with its current version, pretty-printed with four
// spaces. A stream that fails is an error.
Error write(std::ostream& out, const State& state);

// Reads a whole document into `state`. Records of an older version leave the fields they do not
// carry as `state` had them. Profile references take only the identifier and the normalisation flag
// from the document; their paths, folders, hashes and existence are derived again by the caller
// from the user's stores. On any failure (malformed JSON, a missing key, a value of the wrong kind,
// a space text too long for its slot) the result is error 400 with the reason, and `state` is left
// as it was.
Error read(std::istream& in, State& state);

}  // namespace tamsolen::state_json
