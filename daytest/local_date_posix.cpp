#include "local_date_posix.hpp"

LocalDate local_date_at(time_t instant) {
    // localtime_r, unlike localtime, is not required to apply TZ, so set it
    // up here: a TZ in the environment must win over /etc/localtime.
    tzset();
    tm fields{};
    if (localtime_r(&instant, &fields) == nullptr) {
        return NO_LOCAL_DATE;
    }
    return LocalDate{static_cast<int16_t>(fields.tm_mday), static_cast<int16_t>(fields.tm_wday)};
}

LocalDate read_local_date() {
    const time_t now = time(nullptr);
    if (now == static_cast<time_t>(-1)) {
        return NO_LOCAL_DATE;
    }
    return local_date_at(now);
}
