/*
 * Turns a millisecond timestamp into UTC text: the whole days give the date through
 * civil_from_days, and the leftover seconds give the time of day.
 */
#include "ui/format_ms.hpp"

#include <fmt/format.h>

namespace orvan::ui {

namespace {

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Proleptic Gregorian date of a day count since 1970-01-01 (non-negative),
// by the era-based closed form, so the largest 64-bit time costs no loop.
CivilDate civil_from_days(std::int64_t days) {
    // The shift makes each year start on March 1, which puts the leap day last; 146097, the days
    // in 400 Gregorian years, then splits the count into whole eras.
    days += 719468;
    const std::int64_t era = days / 146097;
    const auto day_of_era = static_cast<unsigned>(days - era * 146097);
    // Example: 951868799000 ms is 11016 days, shifted to 730484, era 4, day_of_era 146096,
    // year_of_era 399, day_of_year 365, month_index 11, so 2000-02-29.
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const unsigned month_index = (5 * day_of_year + 2) / 153;  // March = 0
    const unsigned day = day_of_year - (153 * month_index + 2) / 5 + 1;
    const unsigned month = month_index < 10 ? month_index + 3 : month_index - 9;
    const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

}  // namespace

std::string format_ms(std::int64_t ms) {
    // This guard also keeps days non-negative, as civil_from_days requires.
    if (ms <= 0) return "—";
    const std::int64_t seconds = ms / 1000;
    const std::int64_t days = ms / 86400000;
    const std::int64_t second_of_day = seconds % 86400;
    const CivilDate date = civil_from_days(days);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", date.year, date.month, date.day, second_of_day / 3600,
                       (second_of_day % 3600) / 60, second_of_day % 60);
}

}  // namespace orvan::ui
