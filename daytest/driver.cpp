#include "daytest.hpp"

namespace {

// A field outside its calendar range is the platform saying it has no
// date; it matches nothing, whatever the argument.
bool in_range(DayField field, int16_t value) {
    if (field == DayField::day_of_month) {
        return value >= 1 && value <= 31;
    }
    return value >= 0 && value <= 6;
}

} // namespace

int run_day_test(DayField field, int argc, const char* const* argv) {
    // The clock is read first and once, whatever the arguments hold, so
    // every run costs and behaves the same up to the comparison.
    const LocalDate today = read_local_date();
    if (argc != 2) {
        return EXIT_NO_MATCH;
    }
    // Only the low 16 bits count: 65551 is 15 on the 15th.
    const auto wanted = static_cast<int16_t>(static_cast<uint16_t>(convert_argument(argv[1])));
    const int16_t actual = field == DayField::day_of_month ? today.day_of_month : today.day_of_week;
    return in_range(field, actual) && wanted == actual ? EXIT_MATCH : EXIT_NO_MATCH;
}
