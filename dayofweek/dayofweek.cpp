/*
 * Fixes the weekday as the field that the platform's start-up tests.
 */
#include "daytest.hpp"

extern constinit const DayField PROGRAM_FIELD = DayField::day_of_week;
