#include "daytest.hpp"

namespace {

// The C white-space bytes, spelled out: isspace() would bring in the
// locale, and the C library, which the DOS build does not have.
bool is_white_space(uint8_t byte) {
    return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
}

bool is_digit(uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

} // namespace

int32_t convert_argument(const char* text) {
    // Bytes are taken as unsigned, so that 0x80-0xFF can never pass for
    // white space or digits through a negative char.
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (is_white_space(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Unsigned arithmetic wraps modulo 2^32 by definition; the signed kind
    // would overflow into undefined behaviour on a long digit string.
    uint32_t value = 0;
    while (is_digit(*p)) {
        value = value * 10U + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    if (negative) {
        value = 0U - value;
    }
    return static_cast<int32_t>(value);
}
