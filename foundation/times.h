#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace tamsolen::time {

// "YYYY-MM-DDTHH:MM:SS" with a zone offset ("+hhmm", "+hh:mm" or "Z"), broken down as UTC: the zone
// offset of the text counts, the process's time zone does not. Unparsed fields stay zero; text
// without an offset reads as UTC.
std::tm convert_iso8601(const std::string& text);
// Seconds since the epoch of the instant the text names.
std::time_t get_iso8601_time(const std::string& text);

// "%Y-%h-%d %H:%M:%S %Z" (for example 2021-Mar-05 10:20:30 UTC) read by the stream's locale.
// With full_year the year field holds the full year instead of years since 1900.
std::tm get_time(const std::string& text, bool full_year);
// timegm of get_time(text, false).
std::time_t get_epoch_time(const std::string& text);

// The time as UTC, "%Y-%m-%d %H:%M:%S %Z" and "%Y-%m-%d"; empty when it cannot be broken down.
std::string utc_to_time_string(std::time_t time);
std::string utc_to_date_string(std::time_t time);

// Whole seconds of the system clock since the epoch.
std::int64_t now();
// The current UTC wall-clock reading converted back as if it were local time: it differs from the
// epoch time by the local offset.
std::time_t now_utc();

}  // namespace tamsolen::time
