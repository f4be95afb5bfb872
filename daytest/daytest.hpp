// The day test shared by dayofmonth and dayofweek: one run from the
// argument list to the exit status.
//
// Everything here builds freestanding (the DOS programs have no C or C++
// library), so it includes only the compiler's own <stdint.h>.
#ifndef DAYTEST_DAYTEST_HPP
#define DAYTEST_DAYTEST_HPP

#include <stdint.h>

// Which field of today's date a program tests; fixed when it is built.
enum class DayField : uint8_t { day_of_month, day_of_week };

// The exit statuses, in the DOS errorlevel sense: 1 means "it is that day".
inline constexpr int EXIT_NO_MATCH = 0;
inline constexpr int EXIT_MATCH = 1;

// Today's local date, as far as the programs care.
struct LocalDate {
    int16_t day_of_month; // 1 to 31
    int16_t day_of_week;  // 0 Sunday to 6 Saturday
};

// What a platform returns when it cannot tell today's date: both fields lie
// outside their ranges. The arguments 0 and -1 do equal them; it is the
// driver's range check that keeps such a date from matching anything.
inline constexpr LocalDate NO_LOCAL_DATE{0, -1};

// The argument text as a number: white space skipped, one optional sign,
// decimal digits up to the first byte that is not one, modulo 2^32.
// Never fails; text with no digits gives 0.
int32_t convert_argument(const char* text);

// Today's local date, from one reading of the clock. Each platform supplies
// its own, chosen by the build.
LocalDate read_local_date();

// The field this program tests: each program's entry point defines it,
// and the platform's start-up runs the test on it with the argument list.
// constinit: it is a constant in the image, which the DOS start-up, running
// no constructors, relies on (clang-tidy takes the declaration for a
// definition).
extern constinit const DayField PROGRAM_FIELD; // NOLINT(bugprone-dynamic-static-initializers)

// One whole run: reads the date, then checks that argv holds exactly one
// argument after the program name and compares its low 16 bits with the
// field. Returns EXIT_MATCH or EXIT_NO_MATCH, nothing else.
int run_day_test(DayField field, int argc, const char* const* argv);

#endif
