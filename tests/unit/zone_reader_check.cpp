// The zone readers' tables (zone_tables.hpp) as a plain program, for a
// static build whose processor has no glibc that installs beside the
// host's (s390x): GoogleTest cannot be linked with musl, and the oracle is
// the host's glibc, which reads the same zone files at the same instants
// through date(1) (zone_reader_check.sh).
//   zone_reader_check damages   the damage table, and the TZ strings that
//                               are not sound read as UTC
//   zone_reader_check instants  for every zone file and every sound TZ
//                               string, a line 'tz VALUE' and the instants
//                               to compare at, '@SECONDS' a line, as
//                               date -f reads them
//   zone_reader_check compare [FILE]
//                               glibc's readings (standard input, or FILE)
//                               after each 'tz VALUE': lines of the
//                               instant and date(1)'s
//                               '%Y %m %d %w %H %M %S %::z' there, each
//                               compared with ours
// Each prints a FAIL line for each fault and ends with a count.
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "reading.hpp"
#include "zone_tables.hpp"

namespace {

int passed = 0;
int failed = 0;

int finish() {
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}

Zone zone_for(const char* tz) {
    setenv("TZ", tz, 1);
    return look_up_zone();
}

int damages() {
    for (const Damage& d : DAMAGES) {
        ZoneBytes b{};
        ZoneFile read{};
        if (!damaged_bytes(d, b)) {
            printf("FAIL: %s: cannot read %s\n", d.what, damage_base_path(d.base));
            ++failed;
        } else if (read_zone_file(b.bytes, b.size, read) != d.read) {
            printf("FAIL: %s: %s\n", d.what, d.read ? "refused" : "read");
            ++failed;
        } else {
            ++passed;
        }
    }
    for (const StringCase& c : STRINGS) {
        if (c.valid) {
            continue;
        }
        if (zone_for(c.tz).kind == Zone::Kind::utc) {
            ++passed;
        } else {
            printf("FAIL: TZ=%s: read, not UTC\n", c.tz);
            ++failed;
        }
    }
    return finish();
}

// 97 days and an hour and seven seconds, every time of day and weekday
// coming round; between the steps every change of offset and transition.
constexpr int64_t STEP = 97 * 86400 + 3607;

// The instants at which to compare the zone TZ names, from FROM to 2101:
// in steps, and the second before and at each change of our offset and
// each of its file's transitions and leap seconds.
void instants(const char* tz, int64_t from) {
    const Zone zone = zone_for(tz);
    printf("tz %s\n", tz);
    for (int64_t at = from; at < YEAR_2101; at += STEP) {
        printf("@%lld\n", static_cast<long long>(at));
    }
    const auto around = [from](int64_t at) {
        if (at > from && at < YEAR_2101) {
            printf("@%lld\n@%lld\n", static_cast<long long>(at - 1), static_cast<long long>(at));
        }
    };
    const auto offset = [&zone](int64_t at) { return our_reading(zone, at).offset; };
    each_change(offset, from, YEAR_2101, STEP, around);
    each_file_instant(zone, around);
}

int zone_file(const char* path, const struct stat* /*unused*/, int type, FTW* /*unused*/) {
    if (type == FTW_F) {
        instants(path, YEAR_1900);
    }
    return 0;
}

int all_instants() {
    if (nftw("/usr/share/zoneinfo", zone_file, 16, FTW_PHYS) != 0) {
        printf("FAIL: cannot walk /usr/share/zoneinfo\n");
        return 1;
    }
    // Before 1970 glibc reads a TZ string's rules in 1970's dates.
    for (const StringCase& c : STRINGS) {
        if (c.valid) {
            instants(c.tz, YEAR_1970);
        }
    }
    return 0;
}

// Reads glibc's readings and compares each with ours; the first
// difference of each zone is shown.
int compare(FILE* in) {
    char line[8192];
    char tz[8192] = "";
    Zone zone{};
    long long instants = 0;
    long long differing = 0;
    int zones = 0;
    bool zone_differs = false;
    const auto close_zone = [&]() {
        if (zones > 0) {
            zone_differs ? ++failed : ++passed;
        }
    };
    while (fgets(line, sizeof line, in) != nullptr) {
        line[strcspn(line, "\n")] = '\0';
        if (strncmp(line, "tz ", 3) == 0) {
            close_zone();
            snprintf(tz, sizeof tz, "%s", line + 3);
            zone = zone_for(tz);
            ++zones;
            zone_differs = false;
            continue;
        }
        long long at = 0;
        long long year = 0;
        int month = 0;
        int day = 0;
        int weekday = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        char sign = 0;
        int offset_hours = 0;
        int offset_minutes = 0;
        int offset_seconds = 0;
        if (zones == 0 ||
            sscanf(line, "%lld %lld %d %d %d %d %d %d %c%d:%d:%d", &at, &year, &month, &day,
                   &weekday, &hour, &minute, &second, &sign, &offset_hours, &offset_minutes,
                   &offset_seconds) != 12 ||
            (sign != '+' && sign != '-')) {
            printf("FAIL: not a reading of glibc's after a zone: '%s'\n", line);
            ++failed;
            continue;
        }
        const int64_t offset = (sign == '-' ? -1 : 1) *
                               int64_t{offset_hours * 3600 + offset_minutes * 60 + offset_seconds};
        const Reading theirs{true, year, month, day, weekday, hour * 60 + minute, second, offset};
        const Reading ours = our_reading(zone, at);
        ++instants;
        if (!same_reading(theirs, ours)) {
            ++differing;
            if (!zone_differs) {
                printf("FAIL: TZ=%s at %lld\n", tz, at);
                print_reading("glibc", theirs);
                print_reading("ours", ours);
            }
            zone_differs = true;
        }
    }
    close_zone();
    printf("%d zones, %lld instants, %lld of them differing\n", zones, instants, differing);
    return finish();
}

} // namespace

int main(int argc, char** argv) {
    unsetenv("TZDIR");
    if (argc == 2 && strcmp(argv[1], "damages") == 0) {
        return damages();
    }
    if (argc == 2 && strcmp(argv[1], "instants") == 0) {
        return all_instants();
    }
    if ((argc == 2 || argc == 3) && strcmp(argv[1], "compare") == 0) {
        FILE* in = argc == 3 ? fopen(argv[2], "r") : stdin;
        if (in == nullptr) {
            printf("FAIL: cannot read %s\n", argv[2]);
            return 1;
        }
        return compare(in);
    }
    fputs("usage: zone_reader_check damages|instants|compare [FILE]\n", stderr);
    return 2;
}
