// The local-date rows, as a plain program because GoogleTest cannot be
// linked with musl; the glibc builds run the rows here too, and only here,
// so that each build runs them once: each row checked, failures printed, a
// closing count.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "instants.hpp"
#include "local_date.hpp"

namespace {

int passed = 0;
int failed = 0;

void expect(const char* what, const LocalDate& date, int16_t day_of_month, int16_t day_of_week) {
    if (date.day_of_month == day_of_month && date.day_of_week == day_of_week) {
        ++passed;
    } else {
        ++failed;
        printf("FAIL: %s: day %d, weekday %d; expected %d, %d\n", what, date.day_of_month,
               date.day_of_week, day_of_month, day_of_week);
    }
}

// TZ or TZDIR twice in the environment: the first of each counts, as
// getenv finds it, whoever reads it; a variable whose name only begins
// with TZDIR is not TZDIR.
void twice_in_the_environment() {
    char tz_tokyo[] = "TZ=Asia/Tokyo";
    char tz_utc[] = "TZ=UTC0";
    char tz_name[] = "TZ=Tokyo";
    char dir_asia[] = "TZDIR=/usr/share/zoneinfo/Asia";
    char dir_none[] = "TZDIR=/nonexistent";
    char dir_backup[] = "TZDIR_BACKUP=/srv/zoneinfo";
    char* twice_tz[] = {tz_tokyo, tz_utc, nullptr};
    char* twice_tzdir[] = {dir_asia, tz_name, dir_none, nullptr};
    char* like_tzdir[] = {dir_backup, tz_tokyo, nullptr};
    char** const saved = environ;
    // 2026-03-15 23:30 UTC, Monday the 16th in Tokyo.
    const time_t instant = 1773617400;
    environ = twice_tz;
    const LocalDate first_tz = local_date_at(instant);
    environ = twice_tzdir;
    const LocalDate first_tzdir = local_date_at(instant);
    environ = like_tzdir;
    const LocalDate not_tzdir = local_date_at(instant);
    environ = saved;
    expect("TZ twice, Asia/Tokyo first", first_tz, 16, 1);
    expect("TZDIR twice, Asia's first", first_tzdir, 16, 1);
    expect("TZDIR_BACKUP beside TZ=Asia/Tokyo", not_tzdir, 16, 1);
}

} // namespace

int main() {
    for (const Instant& instant : INSTANTS) {
        setenv("TZ", instant.zone, 1);
        char what[160];
        snprintf(what, sizeof what, "%s %s", instant.zone, instant.local);
        expect(what, local_date_at(instant.seconds), instant.day_of_month, instant.day_of_week);
    }
    unsetenv("TZ");
    twice_in_the_environment();
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
