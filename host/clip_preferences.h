#pragma once

// Clip preferences: what an instance's clips hand their images out in, negotiated with the plug-in.
// Private to the host library.

#include <vector>

#include "host/host_objects.h"

namespace tamsolen::host::detail {

// The clip preferences run again before the next render; refresh runs them now when needed (when
// what an input holds changed, too).
void preferences_changed(Effect& e);
void refresh_preferences(Effect& e, double time);
// A clip's properties after its connection changed.
void show_clip(Clip& c);
// The effect's input clips, in the order it defined them.
std::vector<Clip*> inputs(Effect& e);

}  // namespace tamsolen::host::detail
