// The local date through the C library's own conversion, which reads TZ,
// TZDIR and the zone files itself.
#include "local_date.hpp"

LocalDate local_date_at(time_t instant) {
    // localtime_r, unlike localtime, is not required to apply TZ, so it is
    // applied here: a TZ in the environment must win over /etc/localtime.
    tzset();
    tm fields{};
    if (localtime_r(&instant, &fields) == nullptr) {
        return NO_LOCAL_DATE;
    }
    return LocalDate{static_cast<int16_t>(fields.tm_mday), static_cast<int16_t>(fields.tm_wday)};
}
