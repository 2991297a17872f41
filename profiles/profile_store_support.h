#pragma once

// Pieces the camera, film and print stores share. Not part of the library's public interface.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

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

}  // namespace tamsolen::profile_store
