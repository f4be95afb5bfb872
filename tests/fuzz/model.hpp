// A second, independent reading of the conversion rules, written to be
// plainly right rather than small: the fuzz targets hold the real code to it.
#ifndef TESTS_FUZZ_MODEL_HPP
#define TESTS_FUZZ_MODEL_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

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

#endif
