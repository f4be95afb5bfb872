#include <gtest/gtest.h>

#include <limits>

#include "local_date.hpp"

namespace {

// An instant whose year does not fit the C library's int.
TEST(LocalDateAtFailure, GivesNoLocalDate) {
    const LocalDate date = local_date_at(std::numeric_limits<time_t>::max());
    EXPECT_EQ(date.day_of_month, NO_LOCAL_DATE.day_of_month);
    EXPECT_EQ(date.day_of_week, NO_LOCAL_DATE.day_of_week);
}

} // namespace
