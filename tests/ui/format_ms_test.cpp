/*
 * Checks format_ms, which turns milliseconds counted from 1970-01-01 00:00:00 into "YYYY-MM-DD
 * hh:mm:ss", or a dash for zero and any negative value. Milliseconds are cut off, not rounded, so
 * 1999 gives second 1. One test checks fixed times, including leap-year edges, years past 9999 and
 * the largest int64. The other walks day by day against a plain calendar.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "ui/format_ms.hpp"

using orvan::ui::format_ms;

TEST(FormatMs, KnownTimes) {
    struct Case {
        std::int64_t ms;
        const char* want;
    } cases[] = {
        {0, "—"},
        {-1, "—"},
        {std::numeric_limits<std::int64_t>::min(), "—"},
        {1, "1970-01-01 00:00:00"},
        {999, "1970-01-01 00:00:00"},
        {1000, "1970-01-01 00:00:01"},
        {1999, "1970-01-01 00:00:01"},
        {86399999, "1970-01-01 23:59:59"},
        {86400000, "1970-01-02 00:00:00"},
        {951782400000, "2000-02-29 00:00:00"},
        {951868799999, "2000-02-29 23:59:59"},
        {4102444800000, "2100-01-01 00:00:00"},
        {4107542400000, "2100-03-01 00:00:00"},  // 2100 has no 29 February
        {253402300799999, "9999-12-31 23:59:59"},
        {253402300800000, "10000-01-01 00:00:00"},
        {std::numeric_limits<std::int64_t>::max(), "292278994-08-17 07:12:55"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_ms(c.ms), c.want) << c.ms;
}

// The closed form must agree with counting years and months one by one.
TEST(FormatMs, AgreesWithDayByDayCalendar) {
    // The Gregorian rule, so 2000 is a leap year and 2100 is not.
    auto leap = [](std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
    // Covers about 200 years from 1970, so the walk passes the non-leap year 2100.
    for (std::int64_t days = 0; days < 200 * 366; ++days) {
        // 45296789 = 12·3600000 + 34·60000 + 56·1000 + 789, and the 789 milliseconds must not show
        // in the output.
        std::int64_t ms = days * 86400000 + 45296789;  // 12:34:56.789
        char want[64];
        std::snprintf(want, sizeof want, "%04lld-%02d-%02d 12:34:56", static_cast<long long>(year), month, day);
        ASSERT_EQ(format_ms(ms), want) << days;
        static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int length = kLength[month - 1] + (month == 2 && leap(year) ? 1 : 0);
        if (++day > length) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
}
