// Dates: ISO 8601 texts of the profile records and LUT files, and the "%Y-%h-%d %H:%M:%S %Z" texts of
// the stores, read whatever they hold.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "foundation/times.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace time = tamsolen::time;
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)time::convert_iso8601(text);
    const std::time_t iso = time::get_iso8601_time(text);
    (void)time::get_time(text, false);
    (void)time::get_time(text, true);
    const std::time_t epoch = time::get_epoch_time(text);
    // What was read is shown again.
    (void)time::utc_to_time_string(iso);
    (void)time::utc_to_date_string(epoch);
    return 0;
}
