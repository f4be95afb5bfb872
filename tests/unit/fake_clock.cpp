/*
 * Counts each read, runs the hook, then returns the test's date.
 */
#include "fake_clock.hpp"

FakeClock fake_clock{};

LocalDate read_local_date() {
    ++fake_clock.reads;
    if (fake_clock.on_read != nullptr) {
        fake_clock.on_read();
    }
    return fake_clock.today;
}
