/*
 * Exits with the shared day test's result for the month day.
 */
#include "daytest.hpp"

int main(int argc, char** argv) {
    return run_day_test(DayField::day_of_month, argc, argv);
}
