// The local-date rows against a C library that GoogleTest cannot be linked
// with (musl): each row checked, failures printed, a closing count.
#include <stdio.h>
#include <stdlib.h>

#include "instants.hpp"
#include "local_date.hpp"

int main() {
    int passed = 0;
    int failed = 0;
    for (const Instant& instant : INSTANTS) {
        setenv("TZ", instant.zone, 1);
        const LocalDate date = local_date_at(instant.seconds);
        if (date.day_of_month == instant.day_of_month && date.day_of_week == instant.day_of_week) {
            ++passed;
        } else {
            ++failed;
            printf("FAIL: %s %s: day %d, weekday %d; expected %d, %d\n", instant.zone,
                   instant.local, date.day_of_month, date.day_of_week, instant.day_of_month,
                   instant.day_of_week);
        }
    }
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
