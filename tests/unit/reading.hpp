// Our zone readers' local time at an instant, field by field, in the form in
// which the GNU C library's is compared with it (glibc_time.hpp). Plain C
// headers only, for musl.
#ifndef TESTS_UNIT_READING_HPP
#define TESTS_UNIT_READING_HPP

#include <stdint.h>
#include <stdio.h>

#include "zone.hpp"

// Both readings of one instant, comparable field by field.
struct Reading {
    bool valid;
    int64_t year;
    int32_t month, day, weekday, minute_of_day, second;
    int64_t offset;
};

inline Reading our_reading(const Zone& zone, int64_t instant) {
    const LocalTime local = local_time_in(zone, instant);
    if (!local.valid) {
        return Reading{false, 0, 0, 0, 0, 0, 0, 0};
    }
    const ZoneOffset offset = zone_offset_at(zone, instant);
    return Reading{true,
                   local.date.year,
                   local.date.month,
                   local.date.day,
                   local.date.weekday,
                   local.second_of_day / 60,
                   local.second_of_day % 60,
                   offset.offset};
}

// At a leap second glibc counts the seconds field up (23:59:60, or further
// for a leap second that a file puts elsewhere), never into the next minute
// or day, where ours reads the second before again: the same day.
inline bool same_reading(const Reading& glibc, const Reading& ours) {
    const int32_t leap = glibc.second - ours.second;
    return glibc.valid == ours.valid &&
           (!glibc.valid ||
            (glibc.year == ours.year && glibc.month == ours.month && glibc.day == ours.day &&
             glibc.weekday == ours.weekday && glibc.minute_of_day == ours.minute_of_day &&
             leap >= 0 && leap <= 2 && glibc.offset == ours.offset));
}

inline void print_reading(const char* who, const Reading& r) {
    if (!r.valid) {
        fprintf(stderr, "  %s: no date\n", who);
        return;
    }
    fprintf(stderr, "  %s: %lld-%02d-%02d (weekday %d) %02d:%02d:%02d, offset %lld\n", who,
            static_cast<long long>(r.year), r.month, r.day, r.weekday, r.minute_of_day / 60,
            r.minute_of_day % 60, r.second, static_cast<long long>(r.offset));
}

#endif
