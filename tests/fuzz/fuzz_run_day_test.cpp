// run_day_test on arbitrary argument lists and dates, against the model and
// the argument-count rule. The first three bytes choose the date (in and out
// of the fields' ranges) and the field; the rest, split at NUL bytes, is the
// argument list after the program name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "daytest.hpp"
#include "fake_clock.hpp"
#include "model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const auto day_of_month = static_cast<int16_t>(data[0] % 40 - 4); // -4 .. 35
    const auto day_of_week = static_cast<int16_t>(data[1] % 12 - 3);  // -3 .. 8
    const DayField field = (data[2] & 1) != 0 ? DayField::day_of_week : DayField::day_of_month;

    std::vector<std::string> arguments{"prog"};
    std::string current;
    for (std::size_t i = 3; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 3) {
        arguments.push_back(current);
    }
    std::vector<const char*> vector;
    for (const auto& argument : arguments) {
        vector.push_back(argument.c_str());
    }
    vector.push_back(nullptr);

    fake_clock = FakeClock{LocalDate{day_of_month, day_of_week}, 0, nullptr};
    const int status = run_day_test(field, static_cast<int>(arguments.size()), vector.data());

    int expected = EXIT_NO_MATCH;
    if (arguments.size() == 2) {
        const auto& text = arguments[1];
        const int wanted = model_test_value(
            model_convert(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
        const bool in_range = field == DayField::day_of_month
                                  ? day_of_month >= 1 && day_of_month <= 31
                                  : day_of_week >= 0 && day_of_week <= 6;
        const int today = field == DayField::day_of_month ? day_of_month : day_of_week;
        if (in_range && wanted == today) {
            expected = EXIT_MATCH;
        }
    }
    if (status != expected || fake_clock.reads != 1) {
        std::abort();
    }
    return 0;
}
