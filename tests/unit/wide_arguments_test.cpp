#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wide_arguments.hpp"

namespace {

// What the core reads of a list: its count, and with a count of 2 the
// argument (or "(none)").
struct Read {
    int count;
    std::string argument;
    bool operator==(const Read&) const = default;
};

void PrintTo(const Read& read, std::ostream* out) {
    *out << read.count << " '" << read.argument << "'";
}

Read read_list(const std::vector<std::wstring>& wide) {
    std::vector<const wchar_t*> vector;
    for (const auto& argument : wide) {
        vector.push_back(argument.c_str());
    }
    vector.push_back(nullptr);
    auto list = std::make_unique<NarrowArguments>();
    narrow_arguments(static_cast<int>(wide.size()), vector.data(), *list);
    EXPECT_STREQ(list->vector[0], "");
    EXPECT_EQ(list->vector[2], nullptr);
    if (list->count != 2) {
        EXPECT_EQ(list->vector[1], nullptr);
        return Read{list->count, "(none)"};
    }
    return Read{list->count, list->vector[1]};
}

// The argument after a program's name.
std::string narrow(const std::wstring& wide) {
    const Read read = read_list({L"prog", wide});
    return read.count == 2 ? read.argument : "(none)";
}

// The count as it is, whatever the arguments hold; the argument only where
// it is the one after the name, which the core compares.
TEST(NarrowArguments, TheCountAndTheOneArgument) {
    EXPECT_EQ(read_list({L"prog", L" +15th\t"}), (Read{2, " +15th\t"}));
    EXPECT_EQ(read_list({L"prog", L""}), (Read{2, ""}));
    EXPECT_EQ(read_list({}), (Read{0, "(none)"}));
    EXPECT_EQ(read_list({L"prog"}), (Read{1, "(none)"}));
    EXPECT_EQ(read_list({L"prog", L"15", L"15"}), (Read{3, "(none)"}));
    EXPECT_EQ(read_list({L"prog", L"15", L"\xFF15", L"16"}), (Read{4, "(none)"}));
    const std::vector<std::wstring> many((WIDE_COMMAND_LINE_MAX + 1) / 2, L"5");
    EXPECT_EQ(read_list(many), (Read{static_cast<int>(many.size()), "(none)"}));
}

// Where one byte ends and two begin: U+007F is the last code point that
// stays a single byte, U+0080 the first to become two.
TEST(NarrowArguments, OneByteUpToU007F) {
    EXPECT_EQ(narrow(L"\x007F"
                     L"15"),
              "\x7F"
              "15");
    EXPECT_EQ(narrow(L"\x0080"
                     L"15"),
              "\xC2\x80"
              "15");
    EXPECT_EQ(narrow(L"\x07FF"), "\xDF\xBF");
    EXPECT_EQ(narrow(L"\x0800"), "\xE0\xA0\x80");
}

// The characters that the code pages' best-fit tables turn into ASCII
// digits, signs and blanks come out as UTF-8, all of whose bytes are 0x80
// or above.
TEST(NarrowArguments, LookAlikesBecomeUtf8) {
    EXPECT_EQ(narrow(L"\xFF11\xFF15"), "\xEF\xBC\x91\xEF\xBC\x95"); // fullwidth 15
    EXPECT_EQ(narrow(L"\x2081\x2085"), "\xE2\x82\x81\xE2\x82\x85"); // subscript 15
    EXPECT_EQ(narrow(L"1\x2075"), "1\xE2\x81\xB5");                 // 1, superscript 5
    EXPECT_EQ(narrow(L"\x2212"
                     L"65521"),
              "\xE2\x88\x92"
              "65521"); // minus sign
    EXPECT_EQ(narrow(L"\x3000"
                     L"15"),
              "\xE3\x80\x80"
              "15"); // ideographic space
    EXPECT_EQ(narrow(L"\x00A0"
                     L"15"),
              "\xC2\xA0"
              "15");                          // no-break space
    EXPECT_EQ(narrow(L"\x00B9"), "\xC2\xB9"); // superscript 1
}

TEST(NarrowArguments, SurrogatesPairOrStandAlone) {
    const wchar_t pair[] = {0xD835, 0xDFCF, '5', 0}; // U+1D7CF MATHEMATICAL BOLD DIGIT ONE
    EXPECT_EQ(narrow(pair), "\xF0\x9D\x9F\x8F"
                            "5");
    const wchar_t lone_high[] = {0xD835, '1', '5', 0};
    EXPECT_EQ(narrow(lone_high), "\xED\xA0\xB5"
                                 "15");
    const wchar_t lone_low[] = {0xDFCF, 0};
    EXPECT_EQ(narrow(lone_low), "\xED\xBF\x8F");
}

// The longest argument of a Windows command line, all in characters of
// three UTF-8 bytes, fits whole, the digits at its end too; one beyond any
// command line leaves the empty list.
TEST(NarrowArguments, TheLongestArgumentFits) {
    const std::wstring longest(WIDE_COMMAND_LINE_MAX - 1, L'\xFF15');
    std::string bytes;
    for (size_t i = 0; i < longest.size(); ++i) {
        bytes += "\xEF\xBC\x95";
    }
    EXPECT_EQ(narrow(longest), bytes);
    const std::wstring zeros = std::wstring(WIDE_COMMAND_LINE_MAX - 3, L'0') + L"15";
    EXPECT_EQ(narrow(zeros), std::string(WIDE_COMMAND_LINE_MAX - 3, '0') + "15");
    EXPECT_EQ(read_list({L"prog", std::wstring(WIDE_COMMAND_LINE_MAX, L'\xFF15')}),
              (Read{0, "(none)"}));
}

} // namespace
