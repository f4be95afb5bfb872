// The POSIX date source, split so that the conversion can be tried on fixed
// instants without touching the clock.
#ifndef DAYTEST_POSIX_LOCAL_DATE_HPP
#define DAYTEST_POSIX_LOCAL_DATE_HPP

#include <time.h>

#include "daytest.hpp"

// The local date at the given instant under the current TZ rules, or
// NO_LOCAL_DATE when the C library cannot convert it.
LocalDate local_date_at(time_t instant);

// Sets up the C library's zone from TZ, read as glibc and date(1) read it:
// one file per C library, chosen by the build (zone_glibc.cpp,
// zone_musl.cpp).
void set_up_zone();

// Reads CLOCK_REALTIME; false if there is no such clock. One file per C
// library, as the zone (clock_glibc.cpp, clock_musl.cpp).
bool read_clock(timespec& now);

#endif
