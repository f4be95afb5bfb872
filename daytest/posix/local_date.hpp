// The POSIX date source, split so that the conversion can be tried on fixed
// instants without touching the clock.
#ifndef DAYTEST_POSIX_LOCAL_DATE_HPP
#define DAYTEST_POSIX_LOCAL_DATE_HPP

#include <time.h>

#include "daytest.hpp"

// The local date at the given instant under TZ as it is now, or
// NO_LOCAL_DATE where it cannot be told. One file for each way of
// converting, chosen by the build: the C library's own (local_date_libc.cpp)
// or our zone readers (local_date_zones.cpp).
LocalDate local_date_at(time_t instant);

// Reads CLOCK_REALTIME; false if there is no such clock. One file for each
// way, as the conversion: through the C library (clock_libc.cpp) or its
// system call (clock_syscall.cpp).
bool read_clock(timespec& now);

#endif
