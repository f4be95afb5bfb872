/*
 * Runs split_command_tail on fixed tails and compares the arguments, in order, with lists written
 * by hand. Every case goes through the two-argument split, which also checks the shape of the list
 * and the bytes around it; the one-argument form first stores its text as DOS would. The later
 * tests set length, carriage return and the 127-byte limit against each other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_tail.hpp"
#include "printable.hpp"

namespace {

std::vector<std::string> split(const std::string& tail, int length) {
    // Guard bytes on both sides show any write outside the list.
    struct Guarded {
        unsigned char before[64];
        ArgumentList list;
        unsigned char after[64];
    } guarded;
    // The fill covers the list as well, so a null pointer or terminator that the splitter fails to
    // write is not there by luck.
    std::memset(&guarded, 0x5A, sizeof guarded);
    split_command_tail(tail.data(), static_cast<uint8_t>(length), "NAME", guarded.list);
    for (unsigned char byte : guarded.before) {
        EXPECT_EQ(byte, 0x5A) << "written before the list";
    }
    for (unsigned char byte : guarded.after) {
        EXPECT_EQ(byte, 0x5A) << "written after the list";
    }

    const ArgumentList& list = guarded.list;
    EXPECT_GE(list.count, 1);
    EXPECT_STREQ(list.vector[0], "NAME");
    EXPECT_EQ(list.vector[list.count], nullptr);
    // Copied into strings, since the list is local and gone on return.
    std::vector<std::string> arguments;
    for (int i = 1; i < list.count; ++i) {
        arguments.emplace_back(list.vector[i]);
    }
    return arguments;
}

// A tail as DOS stores it: the text, then a carriage return not counted in
// the length.
std::vector<std::string> split(const std::string& text) {
    return split(text + "\r", static_cast<int>(text.size()));
}

using Arguments = std::vector<std::string>;

struct Split {
    std::string tail;
    Arguments expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Split.
void PrintTo(const Split& s, std::ostream* os) {
    *os << printable(s.tail);
}

class SplitCommandTail : public testing::TestWithParam<Split> {};

TEST_P(SplitCommandTail, FollowsTheMicrosoftRuntimeRules) {
    EXPECT_EQ(split(GetParam().tail), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Blanks, SplitCommandTail,
                         testing::Values(Split{"", {}}, Split{"   ", {}}, Split{" 15", {"15"}},
                                         Split{"15", {"15"}}, Split{" 15 15", {"15", "15"}},
                                         Split{"\t15\t", {"15"}}, Split{"  1  5  ", {"1", "5"}},
                                         Split{" +15th", {"+15th"}}));

// In 15"""" the first quote opens, the next two give one literal quote and the fourth closes, so
// the blank after it parts the arguments.
INSTANTIATE_TEST_SUITE_P(
    Quotes, SplitCommandTail,
    testing::Values(Split{R"( "")", {""}}, Split{R"( "" "")", {"", ""}},
                    Split{R"( "1 5")", {"1 5"}}, Split{R"( " 15")", {" 15"}},
                    Split{R"( 1"5 "6)", {"15 6"}}, Split{R"( "15)", {"15"}},
                    Split{R"( "a b c" d e)", {"a b c", "d", "e"}},
                    // Inside quotes a doubled quote is one quote, and they go on.
                    Split{R"( a"b"" c d)", {"ab\" c d"}}, Split{R"( "15"" 15")", {"15\" 15"}},
                    Split{R"( 15"""" 15)", {"15\"", "15"}}, Split{R"( """15")", {"\"15"}}));

// Backslashes count only before a quote: three give one backslash and a literal quote, four give
// two backslashes and a quote that opens.
INSTANTIATE_TEST_SUITE_P(Backslashes, SplitCommandTail,
                         testing::Values(Split{R"( "ab\"c" "\\" d)", {"ab\"c", "\\", "d"}},
                                         Split{R"( a\\\b d"e f"g h)", {R"(a\\\b)", "de fg", "h"}},
                                         Split{R"( a\\\"b c d)", {R"(a\"b)", "c", "d"}},
                                         Split{R"( a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
                                         Split{R"( C:\DOS\ 15\)", {R"(C:\DOS\)", R"(15\)"}}));

TEST(SplitCommandTailLength, StopsAtTheCarriageReturnOrTheLength) {
    // The length covers all 7 bytes, so only the carriage return can end the tail before 16.
    EXPECT_EQ(split(" 15\r 16", 7), Arguments{"15"});
    EXPECT_EQ(split(" 15 16\r", 3), Arguments{"15"});
    EXPECT_EQ(split(" 15\r", 0), Arguments{});
}

TEST(SplitCommandTailLength, NeverReadsPast127Bytes) {
    // A damaged length byte: whatever it says, the tail holds 127 bytes.
    const std::string tail = std::string(127, 'x') + "yyyy";
    // Were 255 believed, the four y's would show up in the argument.
    const Arguments arguments = split(tail, 255);
    ASSERT_EQ(arguments.size(), 1U);
    EXPECT_EQ(arguments[0], std::string(127, 'x'));
}

TEST(SplitCommandTailLength, TheFullestTailsFit) {
    std::string many;
    while (many.size() < 127) {
        // One byte and one blank is the shortest argument, so this gives the most a tail can hold.
        many += "5 ";
    }
    many.resize(127); // 64 arguments
    EXPECT_EQ(split(many), Arguments(64, "5"));

    std::string empties;
    // Each empty argument takes three bytes: 42 of them fill 126, and another would pass 127.
    while (empties.size() + 3 <= 127) {
        empties += "\"\" ";
    }
    EXPECT_EQ(split(empties), Arguments(42, ""));

    // The first quote opens, each pair after it is one literal quote.
    EXPECT_EQ(split(std::string(127, '"')), Arguments{std::string(63, '"')});
    EXPECT_EQ(split(std::string(127, '\\')), Arguments{std::string(127, '\\')});
}

} // namespace
