// A second, independent reading of the conversion rules, written to be
// plainly right rather than small: the fuzz targets hold the real code to it.
#ifndef TESTS_FUZZ_MODEL_HPP
#define TESTS_FUZZ_MODEL_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ModelValue {
    uint64_t modulo_2_32;  // the value with its sign, in 0 .. 2^32-1
    uint64_t modulo_65536; // the same, in 0 .. 65535
};

// text holds size bytes; like a C string, it ends at its first NUL.
inline ModelValue model_convert(const unsigned char* text, std::size_t size) {
    const std::size_t length = ::strnlen(reinterpret_cast<const char*>(text), size);
    const char* white_space = " \t\n\v\f\r";
    std::size_t i = 0;
    while (i < length && std::memchr(white_space, text[i], 6) != nullptr) {
        ++i;
    }
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Reduced after every digit, each modulus on its own, in 64 bits where
    // nothing can wrap.
    uint64_t big = 0;
    uint64_t small = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        big = (big * 10 + (text[i] - '0')) % 4294967296ULL;
        small = (small * 10 + (text[i] - '0')) % 65536ULL;
    }
    if (negative) {
        big = (4294967296ULL - big) % 4294967296ULL;
        small = (65536ULL - small) % 65536ULL;
    }
    return ModelValue{big, small};
}

// The test value the driver compares: the low 16 bits as a signed number.
inline int model_test_value(const ModelValue& value) {
    return value.modulo_65536 >= 32768 ? static_cast<int>(value.modulo_65536) - 65536
                                       : static_cast<int>(value.modulo_65536);
}

// The arguments of a DOS command tail, by the Microsoft C run-time's rules,
// as a character-at-a-time state machine: the tail holds at most 127 bytes
// and ends early at a carriage return; outside quotes blanks and tabs part
// arguments; a quote opens or closes, and inside quotes a doubled quote is
// one quote; n backslashes before a quote are n/2 of them, and an odd one
// more makes the quote literal; other backslashes stay as they are.
inline std::vector<std::string> model_split(const char* tail, unsigned length) {
    std::string text(tail, length < 127 ? length : 127);
    text = text.substr(0, text.find('\r'));

    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    bool quoted = false;
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        const bool end = i == text.size();
        if (c == '\\' && !end) {
            ++backslashes;
            in_argument = true;
            continue;
        }
        if (c == '"' && !end) {
            current.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                current += '"';
            } else if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            backslashes = 0;
            in_argument = true;
            continue;
        }
        current.append(backslashes, '\\');
        backslashes = 0;
        if (end || (!quoted && (c == ' ' || c == '\t'))) {
            if (in_argument) {
                arguments.push_back(current);
            }
            current.clear();
            in_argument = false;
            continue;
        }
        current += c;
        in_argument = true;
    }
    // The real list holds C strings: an argument ends at a NUL inside it.
    for (auto& argument : arguments) {
        argument = argument.substr(0, argument.find('\0'));
    }
    return arguments;
}

#endif
