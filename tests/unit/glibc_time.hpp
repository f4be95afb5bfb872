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
    int32_t month, day, weekday, minute_of_day, second;
    int64_t offset;
};

// glibc's, under TZ as it is now.
inline Reading glibc_reading(int64_t instant) {
    const time_t t = static_cast<time_t>(instant);
    tm fields{};
    if (localtime_r(&t, &fields) == nullptr) {
        return Reading{false, 0, 0, 0, 0, 0, 0, 0};
    }
    return Reading{
        true,           int64_t{fields.tm_year} + 1900,      fields.tm_mon + 1, fields.tm_mday,
        fields.tm_wday, fields.tm_hour * 60 + fields.tm_min, fields.tm_sec,     fields.tm_gmtoff};
}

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

// TZ=VALUE for glibc, read afresh: tzset() rereads a file only when TZ has
// changed and the file's inode or time stamp has, which a file rewritten
// within the same second would not show.
inline void glibc_set_zone(const char* value) {
    setenv("TZ", "UTC0", 1);
    tzset();
    setenv("TZ", value, 1);
    tzset();
}

// Instants from 1970 to 2100 at which to compare a zone: before 1970 glibc
// reads every TZ rule in 1970's dates.
inline constexpr int64_t PROBE_INSTANTS[] = {
    0,          86399,      31536000,   63072000,   479779200,  481593599,  500000000,
    946684799,  946684800,  951825600,  972867599,  978307200,  1000000000, 1111111111,
    1234567890, 1500000000, 1700000000, 1767225599, 1767225600, 1773036000, 1773550800,
    1774746000, 1776000000, 1783166400, 1792022400, 1793512800, 1798761599, 1798761600,
    2000000000, 2147483647, 2147483648, 2208988800, 3000000000, 4102444799, 4133980799};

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
