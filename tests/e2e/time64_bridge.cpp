// Preloaded ahead of libfaketime into the programs of a 32-bit glibc target
// (armhf). The programs ask for the C library's 64-bit time_t, so they read
// the clock through __clock_gettime64; that target's libfaketime is built
// with the 32-bit time_t and fakes only the 32-bit clock_gettime. This turns
// the one call into the other, so that libfaketime answers it.
//
// An instant past January 2038 is one that libfaketime cannot name there.
// For those, TIME64_BRIDGE_SECONDS gives the real-time clock's reading
// outright, and only a program that reads the clock with 64 bits gets it.
// For the tests only: nothing of it is installed.
#include <stdint.h>
#include <stdlib.h>
#include <time.h>

namespace {

// glibc's struct __timespec64 on a little-endian 32-bit target.
struct Timespec64 {
    int64_t seconds;
    int32_t nanoseconds;
    int32_t padding;
};

} // namespace

// The C library's own name, reserved, which this takes over.
extern "C" int __clock_gettime64(clockid_t clock, Timespec64* now) {
    const char* seconds = getenv("TIME64_BRIDGE_SECONDS");
    if (clock == CLOCK_REALTIME && seconds != nullptr) {
        *now = Timespec64{strtoll(seconds, nullptr, 10), 0, 0};
        return 0;
    }
    timespec narrow{};
    const int result = clock_gettime(clock, &narrow);
    if (result == 0) {
        *now = Timespec64{narrow.tv_sec, static_cast<int32_t>(narrow.tv_nsec), 0};
    }
    return result;
}
