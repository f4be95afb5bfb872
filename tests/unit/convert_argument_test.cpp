/*
 * Checks convert_argument against values worked out by hand: an optional run of white space, at
 * most one sign, then digits up to the first other byte, reduced modulo 2^32 and read as signed.
 * The tables take these parts in turn, and one loop tries nearly every byte value in front of a
 * number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "daytest.hpp"
#include "printable.hpp"

namespace {

struct Conversion {
    std::string text;
    int32_t expected;
};

// Must stay in the namespace of Conversion, where GoogleTest looks for it.
void PrintTo(const Conversion& c, std::ostream* os) {
    *os << printable(c.text);
}

class ConvertArgument : public testing::TestWithParam<Conversion> {};

TEST_P(ConvertArgument, GivesTheDecimalValueModulo2To32) {
    EXPECT_EQ(convert_argument(GetParam().text.c_str()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Digits, ConvertArgument,
                         testing::Values(Conversion{"0", 0}, Conversion{"15", 15},
                                         Conversion{"007", 7}, Conversion{"12abc", 12},
                                         Conversion{"1 2", 1}, Conversion{"15.9", 15},
                                         Conversion{"15th", 15},
                                         Conversion{"2147483647", 2147483647}));

// Text without a number gives 0, just as "0" does. After one sign only a digit may follow, so a
// second sign or a blank ends the conversion.
INSTANTIATE_TEST_SUITE_P(NoNumber, ConvertArgument,
                         testing::Values(Conversion{"", 0}, Conversion{" \t\n", 0},
                                         Conversion{"Monday", 0}, Conversion{"+", 0},
                                         Conversion{"-", 0}, Conversion{"+-5", 0},
                                         Conversion{"--5", 0}, Conversion{"-+5", 0},
                                         Conversion{"- 5", 0}, Conversion{"+ 5", 0},
                                         Conversion{"x15", 0}));

INSTANTIATE_TEST_SUITE_P(Signs, ConvertArgument,
                         testing::Values(Conversion{"+15", 15}, Conversion{"-15", -15},
                                         Conversion{"-1", -1}, Conversion{"-0", 0},
                                         Conversion{"-2147483648", INT32_MIN}));

INSTANTIATE_TEST_SUITE_P(WhiteSpace, ConvertArgument,
                         testing::Values(Conversion{"\t\n 42", 42}, Conversion{"\v\f\r42", 42},
                                         Conversion{"  -42", -42}, Conversion{"\t+42", 42}));

// Every byte value in front of 42: only the six C white-space bytes are
// skipped, never a byte of 0x80 and above such as 0xA0 (no-break space in
// Latin-1), whatever the locale or the signedness of char.
TEST(ConvertArgumentByte, OnlyTheSixWhiteSpaceBytesAreSkipped) {
    const std::string white_space = "\t\n\v\f\r ";
    // Starts at 1 because a zero byte would end the C string before the 42.
    for (int byte = 1; byte <= 0xFF; ++byte) {
        const std::string text = std::string(1, static_cast<char>(byte)) + "42";
        // Any other byte stops the conversion before its first digit.
        int32_t expected = 0;
        if (white_space.find(static_cast<char>(byte)) != std::string::npos || byte == '+') {
            expected = 42;
        } else if (byte == '-') {
            expected = -42;
        } else if (byte >= '0' && byte <= '9') {
            // A digit in front joins the number: '7' makes 742, and '0' leaves 42.
            expected = (byte - '0') * 100 + 42;
        }
        EXPECT_EQ(convert_argument(text.c_str()), expected) << "byte 0x" << std::hex << byte;
    }
}

// 99999999999 less 23 times 4294967296 is 1215752191. A sign applies to the reduced value:
// 4294967297 leaves 1, hence -1. 65536 stays whole, as nothing is cut to 16 bits here.
INSTANTIATE_TEST_SUITE_P(
    Wraparound, ConvertArgument,
    testing::Values(Conversion{"4294967296", 0}, Conversion{"4294967303", 7},
                    Conversion{"2147483648", INT32_MIN}, Conversion{"99999999999", 1215752191},
                    Conversion{"-4294967297", -1}, Conversion{"65536", 65536},
                    Conversion{"65537", 65537},
                    // 10^30 = 2^30 * 5^30, and 5^30 is 1 modulo 4: 2^30 modulo 2^32
                    Conversion{"1000000000000000000000000000000", 1073741824}));

} // namespace
