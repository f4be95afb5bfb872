#include "local_date.hpp"

LocalDate read_local_date() {
    // Not time(): its failure value, -1, is also the instant one second
    // before 1970, a date like any other.
    timespec now{};
    if (!read_clock(now)) {
        return NO_LOCAL_DATE;
    }
    return local_date_at(now.tv_sec);
}
