#pragma once

// Numbers of the profile records, read from the JSON of the fetcher and the stores. Not part of the
// library's public interface.

#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>

namespace tamsolen::profile_record {

// `value` as a field of type T. The JSON library turns a number into an integer field by a plain
// cast, which is undefined for a fraction outside the field's range (or NaN) and wraps an integer
// outside it; such a number is refused with the library's out-of-range error (406) instead. A
// fraction within range is cut toward zero, as the cast does; other kinds convert as the library
// converts them.
template <class T>
T value_as(const nlohmann::json& value, const char* key) {
    if constexpr (std::integral<T> && !std::same_as<T, bool>) {
        bool fits = true;
        if (value.is_number_unsigned()) {
            fits = std::in_range<T>(value.get<std::uint64_t>());
        } else if (value.is_number_integer()) {
            fits = std::in_range<T>(value.get<std::int64_t>());
        } else if (value.is_number_float()) {
            // Cut toward zero, every number strictly between min - 1 and max + 1 fits.
            const double number = value.get<double>();
            fits = number > static_cast<double>(std::numeric_limits<T>::min()) - 1.0 &&
                   number < static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        }
        if (!fits) {
            throw nlohmann::json::out_of_range::create(
                406, "number " + value.dump() + " of '" + key + "' does not fit its field", &value);
        }
    }
    return value.get<T>();
}

}  // namespace tamsolen::profile_record
