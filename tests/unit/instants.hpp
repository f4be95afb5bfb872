// Fixed instants and the local date they fall on in a zone, for the
// self-checking program that runs them on every POSIX build, musl's
// included. Plain C headers only, for musl.
#ifndef TESTS_UNIT_INSTANTS_HPP
#define TESTS_UNIT_INSTANTS_HPP

#include <stdint.h>
#include <time.h>

struct Instant {
    const char* zone;
    time_t seconds; // since 1970-01-01 00:00:00 UTC
    int16_t day_of_month;
    int16_t day_of_week;
    const char* local; // what the zone's clocks show, for the reader
};

// Expected fields worked out with date(1), independently of the C++ code.
constexpr Instant INSTANTS[] = {
    {"UTC", 0, 1, 4, "1970-01-01 00:00:00 Thu"},
    {"UTC", -1, 31, 3, "1969-12-31 23:59:59 Wed, the second before 1970"},
    {"Asia/Tokyo", -1, 1, 4, "1970-01-01 08:59:59 Thu, the second before 1970"},
    {"America/Los_Angeles", 0, 31, 3, "1969-12-31 16:00:00 Wed"},
    {"UTC", 1709208000, 29, 4, "2024-02-29 12:00:00 Thu"},
    {"Pacific/Pago_Pago", 1709208000, 29, 4, "2024-02-29 01:00:00 Thu"},
    {"Pacific/Kiritimati", 1709208000, 1, 5, "2024-03-01 02:00:00 Fri"},
    {"Pacific/Auckland", 1709249400, 1, 5, "2024-03-01 12:30:00 Fri, DST"},
    {"Europe/Berlin", 1774744200, 29, 0, "2026-03-29 01:30:00 Sun, DST starts"},
    {"Asia/Tokyo", 1798210800, 26, 6, "2026-12-26 00:00:00 Sat"},
    {"Australia/Lord_Howe", 1791034199, 3, 6, "2026-10-03 23:59:59 Sat, half-hour DST"},
    {"America/St_Johns", 1798761599, 31, 4, "2026-12-31 20:29:59 Thu"},
    {"Asia/Kolkata", 1798741800, 1, 5, "2027-01-01 00:00:00 Fri"},
    {"UTC", 2147483648, 19, 2, "2038-01-19 03:14:08 Tue, past 32-bit time_t"},
    {"UTC", 2208988800, 1, 0, "2040-01-01 00:00:00 Sun"},
    {"Asia/Kathmandu", 1798740000, 31, 4, "2026-12-31 23:45:00 Thu, quarter-hour offset"},
    {"EST5EDT,M3.2.0,M11.1.0", 1783222200, 4, 6, "2026-07-04 23:30:00 Sat, a POSIX rule"},
};

#endif
