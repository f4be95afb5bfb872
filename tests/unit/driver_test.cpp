#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "case_table.hpp"
#include "daytest.hpp"
#include "fake_clock.hpp"
#include "printable.hpp"

namespace {

// An argument list as a program receives it: the name first, then the
// arguments, then a null pointer.
class Arguments {
  public:
    explicit Arguments(std::vector<std::string> words) : texts_{std::move(words)} {
        for (auto& text : texts_) {
            pointers_.push_back(text.data());
        }
        pointers_.push_back(nullptr);
    }
    Arguments(std::initializer_list<std::string> arguments)
        : Arguments(with_name("prog", arguments)) {}
    int count() const { return static_cast<int>(texts_.size()); }
    const char* const* vector() const { return pointers_.data(); }
    char* text(std::size_t index) { return texts_[index].data(); }

  private:
    static std::vector<std::string> with_name(const std::string& name,
                                              std::initializer_list<std::string> arguments) {
        std::vector<std::string> words{name};
        words.insert(words.end(), arguments);
        return words;
    }
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

int run_on(LocalDate today, DayField field, const Arguments& arguments) {
    fake_clock = FakeClock{today, 0, nullptr};
    return run_day_test(field, arguments.count(), arguments.vector());
}

constexpr LocalDate FRIDAY_15TH{15, 5};
constexpr LocalDate SUNDAY_1ST{1, 0};

// The local date a row of the table runs on, as the clock would give it.
LocalDate local_date_of(const std::chrono::year_month_day& date) {
    const std::chrono::weekday weekday{std::chrono::sys_days{date}};
    return {static_cast<int16_t>(static_cast<unsigned>(date.day())),
            static_cast<int16_t>(weekday.c_encoding())};
}

// Every platform's rows, on the fake clock. A row's time and zone only
// decide which local date a real clock shows; the row's date is that date,
// so they do not matter to the driver and are not read here.
TEST(RunDayTest, PassesEveryPlatformsCases) {
    for (const CaseRow& row : read_case_table(DAYTEST_CASES)) {
        const std::string& program = row.words.front();
        ASSERT_TRUE(program == "dayofmonth" || program == "dayofweek")
            << DAYTEST_CASES << ':' << row.line << ": no such program " << printable(program);
        const DayField field =
            program == "dayofmonth" ? DayField::day_of_month : DayField::day_of_week;
        EXPECT_EQ(run_on(local_date_of(row.date), field, Arguments(row.words)), row.status)
            << DAYTEST_CASES << ':' << row.line << ": " << printable(row.command_line);
    }
}

struct Case {
    LocalDate today;
    DayField field;
    Arguments arguments;
    int expected;
};

void expect_case(const Case& c) {
    EXPECT_EQ(run_on(c.today, c.field, c.arguments), c.expected)
        << "day " << c.today.day_of_month << ", weekday " << c.today.day_of_week << ", argument \""
        << c.arguments.vector()[1] << '"';
}

TEST(RunDayTest, AnEmptyArgumentListIsNoMatchAndNeverRead) {
    fake_clock = FakeClock{SUNDAY_1ST, 0, nullptr};
    EXPECT_EQ(run_day_test(DayField::day_of_week, 0, nullptr), EXIT_NO_MATCH);
    EXPECT_EQ(fake_clock.reads, 1);
}

// A platform that cannot tell the date must not make any argument match,
// not even the 0 that an empty argument converts to.
TEST(RunDayTest, NoDateMatchesNothing) {
    for (const char* argument : {"0", "-1", "", "65535", "7"}) {
        for (DayField field : {DayField::day_of_month, DayField::day_of_week}) {
            EXPECT_EQ(run_on(NO_LOCAL_DATE, field, {argument}), EXIT_NO_MATCH) << argument;
        }
    }
}

// A date source gone wrong, with a field outside its calendar range, must
// not match the argument that equals it.
TEST(RunDayTest, AFieldOutOfRangeMatchesNothing) {
    const Case cases[] = {
        {{32, 5}, DayField::day_of_month, {"32"}, EXIT_NO_MATCH},
        {{0, 5}, DayField::day_of_month, {"0"}, EXIT_NO_MATCH},
        {{15, 7}, DayField::day_of_week, {"7"}, EXIT_NO_MATCH},
        {{15, -1}, DayField::day_of_week, {"-1"}, EXIT_NO_MATCH},
        // The other field's range does not matter.
        {{32, 5}, DayField::day_of_week, {"5"}, EXIT_MATCH},
        {{15, 7}, DayField::day_of_month, {"15"}, EXIT_MATCH},
    };
    for (const Case& c : cases) {
        expect_case(c);
    }
}

TEST(RunDayTest, ReadsTheClockOnceWhateverTheArguments) {
    for (const Arguments& arguments : {Arguments{}, Arguments{"15"}, Arguments{"1", "2"}}) {
        run_on(FRIDAY_15TH, DayField::day_of_month, arguments);
        EXPECT_EQ(fake_clock.reads, 1) << arguments.count() << " entries";
    }
}

// The hook rewrites the argument at the moment the clock is read: a driver
// that looked at the argument first would see the old text.
Arguments* argument_to_rewrite = nullptr;

TEST(RunDayTest, ReadsTheClockBeforeTheArgument) {
    Arguments arguments{"14"};
    argument_to_rewrite = &arguments;
    fake_clock = FakeClock{FRIDAY_15TH, 0, [] { std::strcpy(argument_to_rewrite->text(1), "15"); }};
    EXPECT_EQ(run_day_test(DayField::day_of_month, arguments.count(), arguments.vector()),
              EXIT_MATCH);
}

} // namespace
