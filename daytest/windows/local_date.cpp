#include <windows.h>

#include "daytest.hpp"

LocalDate read_local_date() {
    // The system's own local time: its zone and daylight-saving rules, and
    // wDayOfWeek already counts from Sunday as 0.
    SYSTEMTIME now;
    GetLocalTime(&now);
    return LocalDate{static_cast<int16_t>(now.wDay), static_cast<int16_t>(now.wDayOfWeek)};
}
