#pragma once

// Compute functions whose threads are better run a row segment at a time: a function written for
// metallib/kernel.h that also has
//   void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const;
// which must do what operator() does for every x of [x_begin, x_end), registered with
// TSLN_ROW_KERNEL(F). The group's rows are handed over whole, so that the loop along a row belongs
// to the function and can run over several texels per instruction. Both forms stay in the library:
// a dispatch may ask for the per-texel one (mtl/compute.h), and tests/metallib/both_forms_test.cpp
// runs every row form against it.

#include "metallib/kernel.h"

namespace tsln::kl::detail {

template <class F>
TSLN_KL_Function row_function_of(const char* name) {
    static_assert(has_row_form<F>(), "a row kernel needs row()");
    return function_of<F>(name);
}

}  // namespace tsln::kl::detail

#define TSLN_ROW_KERNEL(F)                                     \
    static const ::tsln::kl::detail::Registrar TSLN_KL_CONCAT( \
        tsln_kl_registrar_, __LINE__)(::tsln::kl::detail::row_function_of<F>(F::Args::name))
