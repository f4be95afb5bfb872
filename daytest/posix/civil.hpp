// Days since 1970-01-01 and the Gregorian calendar, both ways, over the
// whole range of a 64-bit count of seconds (the proleptic calendar before
// 1582, as POSIX and the C libraries count it).
#ifndef DAYTEST_POSIX_CIVIL_HPP
#define DAYTEST_POSIX_CIVIL_HPP

#include <stdint.h>

constexpr int64_t SECONDS_PER_DAY = 86400;

// Division rounded down, and the remainder that goes with it, for B > 0.
constexpr int64_t floor_div(int64_t a, int64_t b) {
    return a / b - (a % b < 0 ? 1 : 0);
}
constexpr int64_t floor_mod(int64_t a, int64_t b) {
    return a - floor_div(a, b) * b;
}

// The days from 1970-01-01 to day DAY of MONTH (1 to 12) of YEAR. Years are
// counted from 1 March, so that 29 February ends one, in eras of 400 years,
// which repeat.
constexpr int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = floor_div(y, 400);
    const int64_t year_of_era = y - era * 400;
    const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
    int64_t year;
    int32_t month;   // 1 to 12
    int32_t day;     // 1 to 31
    int32_t weekday; // 0 Sunday to 6
};

constexpr CivilDate civil_from_days(int64_t days) {
    const int64_t z = days + 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t day_of_era = z - era * 146097;
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t shifted_month = (5 * day_of_year + 2) / 153; // 0 is March
    const int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    // 1970-01-01 was a Thursday.
    return CivilDate{year_of_era + era * 400 + (month <= 2 ? 1 : 0), static_cast<int32_t>(month),
                     static_cast<int32_t>(day_of_year - (153 * shifted_month + 2) / 5 + 1),
                     static_cast<int32_t>(floor_mod(days + 4, 7))};
}

constexpr bool is_leap_year(int64_t year) {
    return floor_mod(year, 4) == 0 && (floor_mod(year, 100) != 0 || floor_mod(year, 400) == 0);
}

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11017);
static_assert(days_from_civil(1969, 12, 31) == -1);
static_assert(civil_from_days(-1).year == 1969 && civil_from_days(-1).weekday == 3);
static_assert(civil_from_days(19782).month == 2 && civil_from_days(19782).day == 29);

#endif
