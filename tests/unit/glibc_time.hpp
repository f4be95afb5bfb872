// The GNU C library's local time, the oracle that our zone readers must
// agree with (reading.hpp compares the two), for the differential test and
// the fuzzers. The host's C library only.
#ifndef TESTS_UNIT_GLIBC_TIME_HPP
#define TESTS_UNIT_GLIBC_TIME_HPP

#include <stdint.h>
#include <stdlib.h>
#include <time.h>

#include "reading.hpp"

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

#endif
