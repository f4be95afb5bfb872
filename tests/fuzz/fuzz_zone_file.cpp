// Zone files of any bytes, read by our zone file reader from an exact copy
// (so that AddressSanitizer stops any read past it) and by the GNU C
// library from a file: a file that ours takes must give glibc's local time
// at every probe instant and around its transitions and leap seconds; one
// that it refuses is UTC, which needs no check.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "glibc_time.hpp"

namespace {

// The file that glibc reads, in the directory the test names.
std::string zone_path() {
    const char* dir = std::getenv("DAYTEST_FUZZ_DIR");
    if (dir == nullptr || *dir == '\0') {
        std::fprintf(stderr, "DAYTEST_FUZZ_DIR names no directory for the zone file\n");
        std::abort();
    }
    return std::string(dir) + "/zone";
}

void check(const Zone& zone, int64_t instant, const std::vector<uint8_t>& file) {
    const Reading theirs = glibc_reading(instant);
    const Reading ours = our_reading(zone, instant);
    if (!same_reading(theirs, ours)) {
        std::fprintf(stderr, "a zone file of %zu bytes, at %lld:\n", file.size(),
                     static_cast<long long>(instant));
        print_reading("glibc", theirs);
        print_reading("ours", ours);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    Zone zone{};
    zone.kind = Zone::Kind::file;
    if (!read_zone_file(file.data(), file.size(), zone.file)) {
        return 0;
    }
    static const std::string path = zone_path();
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || write(out, file.data(), file.size()) != static_cast<ssize_t>(file.size()) ||
        close(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    glibc_set_zone(path.c_str());
    for (const int64_t instant : PROBE_INSTANTS) {
        check(zone, instant, file);
    }
    const ZoneFile& f = zone.file;
    for (uint32_t i = 0; i < f.time_count && i < 64; ++i) {
        const int64_t at = read_zone_time(f.times + size_t{i} * f.time_size, f.time_size);
        if (at >= 0) {
            for (int64_t delta = -1; delta <= 1; ++delta) {
                check(zone, at + delta, file);
            }
        }
    }
    for (uint32_t i = 0; i < f.leap_count && i < 64; ++i) {
        const int64_t at = read_zone_time(f.leaps + size_t{i} * (f.time_size + 4U), f.time_size);
        if (at >= 0) {
            for (const int64_t delta : {-1, 0, 1, 27}) {
                check(zone, at + delta, file);
            }
        }
    }
    return 0;
}
