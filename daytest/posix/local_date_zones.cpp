// The local date through our own zone readers (zone.hpp), for a C library
// that reads zones otherwise than date(1).
#include "local_date.hpp"
#include "zone.hpp"

LocalDate local_date_at(time_t instant) {
    const LocalTime local = local_time_in(look_up_zone(), instant);
    if (!local.valid) {
        return NO_LOCAL_DATE;
    }
    return LocalDate{static_cast<int16_t>(local.date.day),
                     static_cast<int16_t>(local.date.weekday)};
}
