#pragma once

#include <exception>

#include "foundation/error.h"

namespace tamsolen::state_support {

// The Error of the exception being handled, for the catch-all at the state's boundaries: 400 with
// the exception's text, or "unknown" for anything that is not a std::exception.
inline Error current_exception_error() {
    try {
        throw;
    } catch (const std::exception& e) {
        return Error(CommonError::exception, e.what());
    } catch (...) {
        return Error(CommonError::exception, "unknown");
    }
}

}  // namespace tamsolen::state_support
