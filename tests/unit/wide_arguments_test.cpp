#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wide_arguments.hpp"

namespace {

using Arguments = std::vector<std::string>;

Arguments narrow(const std::vector<std::wstring>& wide) {
    std::vector<const wchar_t*> vector;
    for (const auto& argument : wide) {
        vector.push_back(argument.c_str());
    }
    vector.push_back(nullptr);
    auto list = std::make_unique<NarrowArguments>();
    narrow_arguments(static_cast<int>(wide.size()), vector.data(), *list);
    EXPECT_EQ(list->vector[list->count], nullptr);
    return Arguments(list->vector, list->vector + list->count);
}

std::string narrow(const std::wstring& wide) {
    const Arguments list = narrow(std::vector<std::wstring>{wide});
    return list.empty() ? "(none)" : list[0];
}

TEST(NarrowArguments, AsciiStaysAsItIs) {
    EXPECT_EQ(narrow({L"prog", L"15", L"", L" +15th\t"}),
              (Arguments{"prog", "15", "", " +15th\t"}));
    EXPECT_EQ(narrow(std::vector<std::wstring>{}), Arguments{});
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

// The longest Windows command line, all in characters of three UTF-8 bytes,
// fits; a list beyond any command line becomes the empty list.
TEST(NarrowArguments, TheFullestCommandLinesFit) {
    const std::wstring longest(WIDE_COMMAND_LINE_MAX - 1, L'\xFF15');
    EXPECT_EQ(narrow(longest).size(), 3 * longest.size());

    const std::vector<std::wstring> many((WIDE_COMMAND_LINE_MAX + 1) / 2, L"5");
    EXPECT_EQ(narrow(many), Arguments(many.size(), "5"));
    EXPECT_EQ(narrow(std::vector<std::wstring>(many.size() + 1, L"5")), Arguments{});
    EXPECT_EQ(narrow(std::wstring(2 * WIDE_COMMAND_LINE_MAX, L'\xFF15')), "(none)");
}

} // namespace
