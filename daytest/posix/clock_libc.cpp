#include "local_date.hpp"

bool read_clock(timespec& now) {
    // glibc's loader has found the vDSO's clock before main: the call
    // enters no kernel.
    return clock_gettime(CLOCK_REALTIME, &now) == 0;
}
