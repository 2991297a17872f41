#pragma once

// How a compute function is written. A function is a struct with
//   using Args = tsln::kl::args::…;                        its argument table (metallib/arguments/),
//                                                          which gives its name and what reflection
//                                                          reports
//   explicit F(const tsln::kl::Arguments&);                takes its bindings once per thread group,
//                                                          by the names of its table
//   tsln::kl::Extent extent() const;                       the size of its output
//   void operator()(uint32_t x, uint32_t y, uint32_t z) const;   the per-thread body
// registered with TSLN_KERNEL(F) in its source file (or TSLN_KERNEL_AS(F, name) when its table is
// shared by several functions). The entry runs the body over one thread group,
// skipping positions outside the output; the body is inlined into that loop. Optional members
// `max_total_threads_per_threadgroup` and `thread_execution_width` change the group limits.
// A function may also have a row form (metallib/rows.h); a group flagged texel by texel, or every
// group of a library built with TSLN_KL_NO_ROW_FORMS (the build's TAMSOLEN_ROW_FORMS=OFF), runs the
// per-texel body instead.
// One source file of each library says TSLN_KERNEL_LIBRARY() to export the table.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "metallib/abi.h"
#include "metallib/arguments.h"
#include "metallib/texture.h"
#include "metallib/vector.h"

namespace tsln::kl {

#if defined(TSLN_KL_NO_ROW_FORMS)
inline constexpr bool row_forms = false;
#else
inline constexpr bool row_forms = true;
#endif

// A CPU runs a group's threads one after the other; 64 × 16 groups keep rows long enough to stream.
inline constexpr uint32_t default_max_total_threads_per_threadgroup = 1024;
inline constexpr uint32_t default_thread_execution_width = 16;

namespace detail {

template <class F>
constexpr bool has_row_form() {
    return requires(const F& f, uint32_t v) {
        f.row(v, v, v, v);
    };
}

template <class F>
int run_group(const TSLN_KL_Arguments* arguments, const TSLN_KL_Group* group, char* message,
              size_t message_size) noexcept {
    try {
        const Arguments table(*arguments);
        const F function(table);
        const Extent out = function.extent();
        const uint32_t x_end = std::min(group->origin.x + group->size.x, out.width);
        const uint32_t y_end = std::min(group->origin.y + group->size.y, out.height);
        const uint32_t z_end = std::min(group->origin.z + group->size.z, out.depth);
        if (group->origin.x >= x_end) return 0;
        // A function with a row form takes the group's rows whole (see metallib/rows.h).
        if constexpr (row_forms && has_row_form<F>()) {
            if (!(group->flags & TSLN_KL_GROUP_TEXEL_BY_TEXEL)) {
                for (uint32_t z = group->origin.z; z < z_end; ++z)
                    for (uint32_t y = group->origin.y; y < y_end; ++y)
                        function.row(y, group->origin.x, x_end, z);
                return 0;
            }
        }
        for (uint32_t z = group->origin.z; z < z_end; ++z)
            for (uint32_t y = group->origin.y; y < y_end; ++y)
                for (uint32_t x = group->origin.x; x < x_end; ++x) function(x, y, z);
        return 0;
    } catch (const std::exception& e) {
        std::snprintf(message, message_size, "%s", e.what());
    } catch (...) {
        std::snprintf(message, message_size, "%s", "unknown failure in a compute function");
    }
    return 1;
}

template <class F>
constexpr uint32_t max_total_threads() {
    if constexpr (requires { F::max_total_threads_per_threadgroup; })
        return F::max_total_threads_per_threadgroup;
    else
        return default_max_total_threads_per_threadgroup;
}
template <class F>
constexpr uint32_t execution_width() {
    if constexpr (requires { F::thread_execution_width; })
        return F::thread_execution_width;
    else
        return default_thread_execution_width;
}

// Every function of the library, registered by static initialisers when the library is loaded.
inline std::vector<TSLN_KL_Function>& registry() {
    static std::vector<TSLN_KL_Function> functions;
    return functions;
}

struct Registrar {
    explicit Registrar(const TSLN_KL_Function& f) { registry().push_back(f); }
};

template <class F>
TSLN_KL_Function function_of(const char* name) {
    return {name,
            &run_group<F>,
            F::Args::reflection.data(),
            static_cast<uint32_t>(F::Args::reflection.size()),
            max_total_threads<F>(),
            execution_width<F>(),
            has_row_form<F>() ? uint32_t(TSLN_KL_FUNCTION_ROW_FORM) : 0u};
}

inline const TSLN_KL_Table* table() {
    static const TSLN_KL_Table t{TSLN_KL_ABI_VERSION, static_cast<uint32_t>(registry().size()),
                                 registry().data()};
    return &t;
}

}  // namespace detail
}  // namespace tsln::kl

#define TSLN_KL_CONCAT_(a, b) a##b
#define TSLN_KL_CONCAT(a, b) TSLN_KL_CONCAT_(a, b)

// Registers compute function F under its own name, or under another one.
#define TSLN_KERNEL(F) TSLN_KERNEL_AS(F, F::Args::name)
#define TSLN_KERNEL_AS(F, exported_name)                       \
    static const ::tsln::kl::detail::Registrar TSLN_KL_CONCAT( \
        tsln_kl_registrar_, __LINE__)(::tsln::kl::detail::function_of<F>(exported_name))

// Exports the library's table; once per library.
#define TSLN_KERNEL_LIBRARY()                                                                            \
    extern "C" __attribute__((visibility("default"))) const TSLN_KL_Table* tsln_kernel_library_table() { \
        return ::tsln::kl::detail::table();                                                              \
    }
