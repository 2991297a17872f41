#pragma once

// Command buffers on the render road are committed without waiting, so a compute function that fails
// while it runs is known only once its buffer has completed. Completion keeps the first such failure
// of each command queue; the next dispatch on that queue and every read-back from it report it, so a
// frame whose processing failed never reaches the host as a good one.

#include <string>

namespace tamsolen::mtl {
class CommandBuffer;
}

namespace tamsolen::metal {

// Commits `buffer` without waiting. When it fails while it runs, its failure is kept for its queue
// (the first one only), worded as "<what> failed: <the command buffer's error>".
void commit(mtl::CommandBuffer& buffer, const std::string& what);

// Throws std::runtime_error with the failure kept for the queue and forgets it; nothing when none.
void throw_if_failed(const void* command_queue);

}  // namespace tamsolen::metal
