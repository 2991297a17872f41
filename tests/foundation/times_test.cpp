/*
 * Checks the conversions between date texts, broken-down UTC fields and epoch seconds. Most tests
 * pin the process zone to something other than UTC first, because a conversion that wrongly went
 * through local time would still pass on a machine running in UTC.
 */
#include "foundation/times.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace tamsolen {
namespace {

// Each test runs in a process of its own, so pinning the zone here touches no other test.
void pin_time_zone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
}

// The hour and minute are the expected UTC fields, which differ from those written in the text
// when it carries an offset.
struct Iso8601Case {
    std::string text;
    std::time_t epoch;
    int hour;
    int minute;
};

// An offset is subtracted to reach UTC: 10:20:30+0100 is 09:20:30, 3600 seconds below the Z row,
// and -05:30 adds 19800 seconds. A text without an offset counts as UTC.
const Iso8601Case iso8601_cases[] = {
    {"2021-03-05T10:20:30+0000", 1614939630, 10, 20}, {"2021-03-05T10:20:30Z", 1614939630, 10, 20},
    {"2021-03-05T10:20:30+0100", 1614936030, 9, 20},  {"2021-03-05T10:20:30-05:30", 1614959430, 15, 50},
    {"2021-03-05T00:20:30+0100", 1614900030, 23, 20}, {"2021-03-05T10:20:30", 1614939630, 10, 20},
};

class Iso8601InZone : public ::testing::TestWithParam<const char*> {};

TEST_P(Iso8601InZone, OffsetOfTheTextCountsNotTheProcessZone) {
    pin_time_zone(GetParam());
    for (const auto& c : iso8601_cases) {
        EXPECT_EQ(time::get_iso8601_time(c.text), c.epoch) << c.text;
        const std::tm fields = time::convert_iso8601(c.text);
        EXPECT_EQ(fields.tm_hour, c.hour) << c.text;
        EXPECT_EQ(fields.tm_min, c.minute) << c.text;
        EXPECT_EQ(fields.tm_sec, 30) << c.text;
    }
    // Across midnight the date follows the instant.
    const std::tm fields = time::convert_iso8601("2021-03-05T00:20:30+0100");
    EXPECT_EQ(fields.tm_mday, 4);
    EXPECT_EQ(fields.tm_mon, 2);
    EXPECT_EQ(fields.tm_year, 121);
}

// POSIX zone strings count west as positive, so CET-1 lies east of UTC and XST+9:30 lies west.
INSTANTIATE_TEST_SUITE_P(Zones, Iso8601InZone,
                         ::testing::Values("UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "XST+9:30"));

TEST(Time, GetTimeReadsMonthNamesAndTheYearFlag) {
    pin_time_zone("XST-7");
    const std::tm full = time::get_time("2021-Mar-05 10:20:30 UTC", true);
    EXPECT_EQ(full.tm_year, 2021);
    EXPECT_EQ(full.tm_mon, 2);
    EXPECT_EQ(full.tm_mday, 5);
    EXPECT_EQ(full.tm_hour, 10);
    EXPECT_EQ(full.tm_min, 20);
    EXPECT_EQ(full.tm_sec, 30);
    // The flag chooses between the full year, 2021, and the usual tm count from 1900, 2021 - 1900
    // = 121.
    EXPECT_EQ(time::get_time("2021-Mar-05 10:20:30 UTC", false).tm_year, 121);
    EXPECT_EQ(time::get_epoch_time("2021-Mar-05 10:20:30 UTC"), 1614939630);
}

TEST(Time, UnparsedFieldsStayZero) {
    const std::tm fields = time::get_time("2021-Xyz", false);
    EXPECT_EQ(fields.tm_year, 121);
    EXPECT_EQ(fields.tm_mday, 0);
    EXPECT_EQ(fields.tm_hour, 0);
}

TEST(Time, UtcStringsIgnoreTheProcessZone) {
    pin_time_zone("XST-7");
    EXPECT_EQ(time::utc_to_date_string(0), "1970-01-01");
    const std::string text = time::utc_to_time_string(0);
    EXPECT_EQ(text.rfind("1970-01-01 00:00:00 ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("1970-01-01 00:00:00 ").size());
    EXPECT_EQ(time::utc_to_date_string(1614939630), "2021-03-05");
}

TEST(Time, NowUtcReadsTheUtcClockAsLocalTime) {
    pin_time_zone("XST-7");  // seven hours east of UTC, no summer time
    const std::time_t before = static_cast<std::time_t>(time::now());
    // Reading UTC fields as local time moves the instant back by the zone's offset: 10:00 UTC
    // taken as 10:00 local, seven hours east, is 03:00 UTC.
    const std::time_t shifted = time::now_utc();
    const std::time_t after = static_cast<std::time_t>(time::now());
    // std::time reads the kernel's coarse clock, which may still show the second before the one
    // the precise clock has just reached.
    EXPECT_GE(shifted, before - 7 * 3600 - 1);
    EXPECT_LE(shifted, after - 7 * 3600);
}

}  // namespace
}  // namespace tamsolen
