#include "daytest.hpp"
#include "dos.hpp"

LocalDate read_local_date() {
    // DOS keeps its clock in local time and has no zones: its date is
    // today's local date. DL is the day of the month, AL the day of the week
    // with 0 for Sunday.
    const DosRegisters r = dos_call({DOS_GET_DATE, 0, 0, 0});
    return LocalDate{static_cast<int16_t>(r.dx & 0xFFU), static_cast<int16_t>(r.ax & 0xFFU)};
}
