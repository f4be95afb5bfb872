// TZ strings of any bytes, read by our zone readers and by the GNU C
// library: a string that ours takes must give glibc's local time at every
// probe instant, and one that it refuses is UTC, which needs no check. No
// zone directory, so that a name finds no file and is read as a string.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "glibc_time.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (std::memchr(data, '\0', size) != nullptr) {
        return 0; // no environment entry holds a NUL
    }
    const std::string tz(reinterpret_cast<const char*>(data), size);
    setenv("TZDIR", "/nonexistent/zoneinfo", 1);
    glibc_set_zone(tz.c_str());
    const Zone zone = look_up_zone();
    if (zone.kind == Zone::Kind::utc) {
        return 0;
    }
    for (const int64_t instant : PROBE_INSTANTS) {
        const Reading theirs = glibc_reading(instant);
        const Reading ours = our_reading(zone, instant);
        if (!same_reading(theirs, ours)) {
            std::fprintf(stderr, "TZ=%s at %lld:\n", tz.c_str(), static_cast<long long>(instant));
            print_reading("glibc", theirs);
            print_reading("ours", ours);
            std::abort();
        }
    }
    return 0;
}
