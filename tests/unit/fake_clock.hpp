// A read_local_date that a test controls: it returns the date the test set,
// counts the reads, and can run a hook at the moment of the read.
#ifndef TESTS_UNIT_FAKE_CLOCK_HPP
#define TESTS_UNIT_FAKE_CLOCK_HPP

#include "daytest.hpp"

struct FakeClock {
    LocalDate today;
    int reads;
    void (*on_read)();
};

extern FakeClock fake_clock;

#endif
