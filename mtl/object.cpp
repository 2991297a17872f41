/*
 * Keeps one process-wide atomic counter per ObjectKind, raised and lowered by CountedObject's
 * constructor and destructor.
 */
#include "mtl/object.h"

#include <array>

namespace tamsolen::mtl {

namespace {
std::array<std::atomic<size_t>, static_cast<size_t>(ObjectKind::count_)>& counters() {
    // Built on first use, so objects created during static initialization are counted too.
    static std::array<std::atomic<size_t>, static_cast<size_t>(ObjectKind::count_)> values{};
    return values;
}
}  // namespace

size_t live_count(ObjectKind kind) {
    return counters()[static_cast<size_t>(kind)].load();
}

namespace detail {
void count_created(ObjectKind kind) {
    counters()[static_cast<size_t>(kind)].fetch_add(1);
}
void count_destroyed(ObjectKind kind) {
    counters()[static_cast<size_t>(kind)].fetch_sub(1);
}
}  // namespace detail

}  // namespace tamsolen::mtl
