#pragma once

// Pieces the camera, film and print stores share. Not part of the library's public interface.

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/error.h"
#include "profiles/sqlite.h"

namespace tamsolen::profile_store {

inline constexpr const char* test_mode_variable = "TAMSOLEN_TEST_MODE_PROFILES";
inline constexpr const char* read_only_message = "Profile db is read only";

// Unpublished profiles are listed while the variable exists, whatever its value.
bool test_mode();

sql::Blob to_msgpack(const nlohmann::json& json);
// Strict: trailing bytes are an error; every error throws.
nlohmann::json from_msgpack(const sql::Blob& data);

// Runs synchronise once per database path for the life of the process; an exception from it is
// handed to on_error and counts as done.
void synchronise_once(const std::string& path, const std::function<void()>& synchronise,
                      const std::function<void(const char* what)>& on_error);

// Logs the exception being handled as " **** <store> Error: <what>"; nothing for an empty name.
void log_current_exception(std::string_view store);

// The frame of a store's operation: `operation` runs under the store's lock, and nothing it throws
// leaves. A failure is logged under `store` (unless that is empty) and answered as the exception's
// Error, by an operation that answers an Error or an expected value.
template <class Mutex, class Operation>
auto guarded_call(Mutex& mutex, std::string_view store, Operation&& operation)
    -> std::invoke_result_t<Operation&> {
    using Result = std::invoke_result_t<Operation&>;
    std::unique_lock lock(mutex);
    try {
        return operation();
    } catch (...) {
        log_current_exception(store);
        if constexpr (std::is_same_v<Result, Error>)
            return current_exception_error();
        else
            return Result(nonstd::make_unexpected(current_exception_error()));
    }
}

// The same for an operation whose failure answers `fallback` (an empty list, a default).
template <class Mutex, class Operation, class Fallback>
auto guarded_call(Mutex& mutex, std::string_view store, Operation&& operation, Fallback&& fallback)
    -> std::invoke_result_t<Operation&> {
    std::unique_lock lock(mutex);
    try {
        return operation();
    } catch (...) {
        log_current_exception(store);
        return std::forward<Fallback>(fallback);
    }
}

}  // namespace tamsolen::profile_store
