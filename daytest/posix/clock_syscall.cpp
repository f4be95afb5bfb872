// The clock from its system call. musl's clock_gettime looks the vDSO's
// clock up in the vDSO's symbol table on the first call, and those two
// pages' first touch costs a program that reads the clock once more than
// the one system call would.
#include <sys/syscall.h>
#include <unistd.h>

#include "local_date.hpp"

bool read_clock(timespec& now) {
#ifdef SYS_clock_gettime
    // syscall() reads its arguments as longs.
    constexpr long realtime = CLOCK_REALTIME;
    return syscall(SYS_clock_gettime, realtime, &now) == 0;
#else
    // 32-bit systems, where the call of that name has a 32-bit time_t and
    // musl's has 64 bits: musl's own, which finds the call of its width,
    // or the older one before Linux 5.1.
    return clock_gettime(CLOCK_REALTIME, &now) == 0;
#endif
}
