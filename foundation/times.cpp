/*
 * Converts between date-time text, broken-down std::tm values and epoch seconds, and reads the
 * system clock. The parsers work in two stages: text is read into a std::tm, then timegm turns
 * that into seconds without using the process's time zone. The two formatting functions share one
 * helper and differ only in the format string.
 */
#include "foundation/times.h"

#include <chrono>
#include <iomanip>
#include <sstream>

namespace tamsolen::time {

namespace {

constexpr const char* iso8601_format = "%FT%T%z";
constexpr const char* date_time_format = "%Y-%h-%d %H:%M:%S %Z";
constexpr const char* utc_time_format = "%Y-%m-%d %H:%M:%S %Z";
constexpr const char* utc_date_format = "%Y-%m-%d";
constexpr int tm_year_base = 1900;

// gmtime_r fills the caller's struct instead of a shared static one, so concurrent calls do not
// overwrite each other.
std::string format_utc(std::time_t time, const char* format) {
    std::tm broken_down;
    if (!::gmtime_r(&time, &broken_down)) return std::string();
    std::ostringstream out;
    out << std::put_time(&broken_down, format);
    return out.str();
}

}  // namespace

std::tm convert_iso8601(const std::string& text) {
    std::tm fields{};
    // Parsing stops at the first mismatch; what was read stays, the rest is zero. glibc keeps the
    // parsed offset in tm_gmtoff (seconds east of UTC).
    ::strptime(text.c_str(), iso8601_format, &fields);
    // Read before timegm, which normalises the struct and overwrites tm_gmtoff.
    const long offset = fields.tm_gmtoff;
    // For 12:00:00+0200 the offset is 7200: the fields read as UTC give 12:00, and taking off 7200
    // s gives 10:00 UTC.
    const std::time_t instant = ::timegm(&fields) - offset;
    std::tm result{};
    ::gmtime_r(&instant, &result);
    return result;
}

std::time_t get_iso8601_time(const std::string& text) {
    std::tm fields = convert_iso8601(text);
    return ::timegm(&fields);
}

std::tm get_time(const std::string& text, bool full_year) {
    std::tm fields{};
    std::istringstream in(text);
    in >> std::get_time(&fields, date_time_format);
    // Turns 121 into 2021. timegm expects 121, so get_epoch_time asks for the short form.
    if (full_year) fields.tm_year += tm_year_base;
    return fields;
}

std::time_t get_epoch_time(const std::string& text) {
    std::tm fields = get_time(text, false);
    return ::timegm(&fields);
}

std::string utc_to_time_string(std::time_t time) {
    return format_utc(time, utc_time_format);
}

std::string utc_to_date_string(std::time_t time) {
    return format_utc(time, utc_date_format);
}

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::time_t now_utc() {
    const std::time_t current = std::time(nullptr);
    std::tm utc;
    if (!::gmtime_r(&current, &utc)) return static_cast<std::time_t>(now());
    return std::mktime(&utc);
}

}  // namespace tamsolen::time
