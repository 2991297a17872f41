#pragma once

// Compute functions whose threads are better run a row segment at a time: a function written for
// metallib/kernel.h that also has
//   void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const;
// which must do what operator() does for every x of [x_begin, x_end), registered with
// TSLN_ROW_KERNEL(F). The group's rows are handed over whole, so that the loop along a row belongs
// to the function and can run over several texels per instruction.

#include "metallib/kernel.h"

namespace tsln::kl::detail {

template <class F>
int run_rows(const TSLN_KL_Arguments* arguments, const TSLN_KL_Group* group, char* message,
             size_t message_size) noexcept {
    try {
        const Arguments table(*arguments);
        const F function(table);
        const Extent out = function.extent();
        const uint32_t x_end = std::min(group->origin.x + group->size.x, out.width);
        const uint32_t y_end = std::min(group->origin.y + group->size.y, out.height);
        const uint32_t z_end = std::min(group->origin.z + group->size.z, out.depth);
        if (group->origin.x >= x_end) return 0;
        for (uint32_t z = group->origin.z; z < z_end; ++z)
            for (uint32_t y = group->origin.y; y < y_end; ++y) function.row(y, group->origin.x, x_end, z);
        return 0;
    } catch (const std::exception& e) {
        std::snprintf(message, message_size, "%s", e.what());
    } catch (...) {
        std::snprintf(message, message_size, "%s", "unknown failure in a compute function");
    }
    return 1;
}

template <class F>
TSLN_KL_Function row_function_of(const char* name) {
    TSLN_KL_Function f = function_of<F>(name);
    f.entry = &run_rows<F>;
    return f;
}

}  // namespace tsln::kl::detail

#define TSLN_ROW_KERNEL(F)                                     \
    static const ::tsln::kl::detail::Registrar TSLN_KL_CONCAT( \
        tsln_kl_registrar_, __LINE__)(::tsln::kl::detail::row_function_of<F>(F::name))
