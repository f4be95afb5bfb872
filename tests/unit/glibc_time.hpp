// The GNU C library's local time, the oracle that our zone readers must
// agree with, and the comparison of the two, for the differential test and
// the fuzzers. The host's C library only.
#ifndef TESTS_UNIT_GLIBC_TIME_HPP
#define TESTS_UNIT_GLIBC_TIME_HPP

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "zone.hpp"

// Both readings of one instant, comparable field by field.
struct Reading {
    bool valid;
    int64_t year;
    int32_t month, day, weekday, second_of_day;
    int64_t offset;
};

// glibc's, under TZ as it is now. A leap second reads as 23:59:60 there
// and as a second 23:59:59 in ours; both are the same day.
inline Reading glibc_reading(int64_t instant) {
    const time_t t = static_cast<time_t>(instant);
    tm fields{};
    if (localtime_r(&t, &fields) == nullptr) {
        return Reading{false, 0, 0, 0, 0, 0, 0};
    }
    const int32_t second = fields.tm_sec == 60 ? 59 : fields.tm_sec;
    return Reading{true,
                   int64_t{fields.tm_year} + 1900,
                   fields.tm_mon + 1,
                   fields.tm_mday,
                   fields.tm_wday,
                   fields.tm_hour * 3600 + fields.tm_min * 60 + second,
                   fields.tm_gmtoff};
}

inline Reading our_reading(const Zone& zone, int64_t instant) {
    const LocalTime local = local_time_in(zone, instant);
    if (!local.valid) {
        return Reading{false, 0, 0, 0, 0, 0, 0};
    }
    const ZoneOffset offset =
        zone_offset_at(zone, instant, civil_from_days(floor_div(instant, SECONDS_PER_DAY)).year);
    return Reading{true,           local.date.year,    local.date.month,
                   local.date.day, local.date.weekday, local.second_of_day,
                   offset.offset};
}

inline bool same_reading(const Reading& a, const Reading& b) {
    return a.valid == b.valid &&
           (!a.valid ||
            (a.year == b.year && a.month == b.month && a.day == b.day && a.weekday == b.weekday &&
             a.second_of_day == b.second_of_day && a.offset == b.offset));
}

// TZ=VALUE for glibc, read afresh: tzset() rereads a file only when TZ has
// changed and the file's inode or time stamp has, which a file rewritten
// within the same second would not show.
inline void glibc_set_zone(const char* value) {
    setenv("TZ", "UTC0", 1);
    tzset();
    setenv("TZ", value, 1);
    tzset();
}

inline void print_reading(const char* who, const Reading& r) {
    if (!r.valid) {
        printf("  %s: no date\n", who);
        return;
    }
    printf("  %s: %lld-%02d-%02d (weekday %d) %05d s, offset %lld\n", who,
           static_cast<long long>(r.year), r.month, r.day, r.weekday, r.second_of_day,
           static_cast<long long>(r.offset));
}

#endif
