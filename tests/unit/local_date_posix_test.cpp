#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "local_date_posix.hpp"

namespace {

struct Instant {
    const char* zone;
    time_t seconds; // since 1970-01-01 00:00:00 UTC
    int16_t day_of_month;
    int16_t day_of_week;
    const char* local; // what the zone's clocks show, for the reader
};

// Expected fields worked out with date(1), independently of the C++ code.
constexpr Instant INSTANTS[] = {
    {"UTC", 0, 1, 4, "1970-01-01 00:00:00 Thu"},
    {"America/Los_Angeles", 0, 31, 3, "1969-12-31 16:00:00 Wed"},
    {"UTC", 1709208000, 29, 4, "2024-02-29 12:00:00 Thu"},
    {"Pacific/Pago_Pago", 1709208000, 29, 4, "2024-02-29 01:00:00 Thu"},
    {"Pacific/Kiritimati", 1709208000, 1, 5, "2024-03-01 02:00:00 Fri"},
    {"Pacific/Auckland", 1709249400, 1, 5, "2024-03-01 12:30:00 Fri, DST"},
    {"Europe/Berlin", 1774744200, 29, 0, "2026-03-29 01:30:00 Sun, DST starts"},
    {"Asia/Tokyo", 1798210800, 26, 6, "2026-12-26 00:00:00 Sat"},
    {"Australia/Lord_Howe", 1791034199, 3, 6, "2026-10-03 23:59:59 Sat, half-hour DST"},
    {"America/St_Johns", 1798761599, 31, 4, "2026-12-31 20:29:59 Thu"},
    {"Asia/Kolkata", 1798741800, 1, 5, "2027-01-01 00:00:00 Fri"},
    {"UTC", 2147483648, 19, 2, "2038-01-19 03:14:08 Tue, past 32-bit time_t"},
    {"UTC", 2208988800, 1, 0, "2040-01-01 00:00:00 Sun"},
};

void PrintTo(const Instant& instant, std::ostream* os) {
    *os << instant.zone << ' ' << instant.local;
}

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
