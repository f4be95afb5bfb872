#include "local_date.hpp"

LocalDate local_date_at(time_t instant) {
    set_up_zone();
    tm fields{};
    if (localtime_r(&instant, &fields) == nullptr) {
        return NO_LOCAL_DATE;
    }
    return LocalDate{static_cast<int16_t>(fields.tm_mday), static_cast<int16_t>(fields.tm_wday)};
}

LocalDate read_local_date() {
    // Not time(): its failure value, -1, is also the instant one second
    // before 1970, a date like any other.
    timespec now{};
    if (!read_clock(now)) {
        return NO_LOCAL_DATE;
    }
    return local_date_at(now.tv_sec);
}
