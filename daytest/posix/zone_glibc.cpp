#include "local_date.hpp"

void set_up_zone() {
    // glibc reads TZ, TZDIR and the zone files itself, and checks them.
    // localtime_r, unlike localtime, is not required to apply TZ, so it is
    // applied here: a TZ in the environment must win over /etc/localtime.
    tzset();
}
