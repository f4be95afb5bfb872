#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "instants.hpp"
#include "local_date.hpp"

// Beside Instant, where GoogleTest looks for it.
void PrintTo(const Instant& instant, std::ostream* os) {
    *os << instant.zone << ' ' << instant.local;
}

namespace {

class LocalDateAt : public testing::TestWithParam<Instant> {
  protected:
    void TearDown() override { unsetenv("TZ"); }
};

TEST_P(LocalDateAt, FollowsTheZoneInTz) {
    const Instant& instant = GetParam();
    setenv("TZ", instant.zone, 1);
    const LocalDate date = local_date_at(instant.seconds);
    EXPECT_EQ(date.day_of_month, instant.day_of_month) << instant.local;
    EXPECT_EQ(date.day_of_week, instant.day_of_week) << instant.local;
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalDateAt, testing::ValuesIn(INSTANTS),
                         [](const testing::TestParamInfo<Instant>& param_info) {
                             std::string name =
                                 std::to_string(param_info.index) + "_" + param_info.param.zone;
                             for (char& c : name) {
                                 if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// An instant whose year does not fit the C library's int.
TEST(LocalDateAtFailure, GivesNoLocalDate) {
    const LocalDate date = local_date_at(std::numeric_limits<time_t>::max());
    EXPECT_EQ(date.day_of_month, NO_LOCAL_DATE.day_of_month);
    EXPECT_EQ(date.day_of_week, NO_LOCAL_DATE.day_of_week);
}

} // namespace
