#include "zone_file.hpp"

namespace {

constexpr size_t HEADER_SIZE = 44;

// A header's counts, in the order of the file.
struct Counts {
    uint64_t is_ut;
    uint64_t is_std;
    uint64_t leaps;
    uint64_t times;
    uint64_t types;
    uint64_t chars;
};

uint64_t read32(const uint8_t* p) {
    return uint64_t{p[0]} << 24U | uint64_t{p[1]} << 16U | uint64_t{p[2]} << 8U | p[3];
}

bool is_header(const uint8_t* p) {
    return p[0] == 'T' && p[1] == 'Z' && p[2] == 'i' && p[3] == 'f';
}

Counts read_counts(const uint8_t* header) {
    const uint8_t* c = header + 20;
    return Counts{read32(c),      read32(c + 4),  read32(c + 8),
                  read32(c + 12), read32(c + 16), read32(c + 20)};
}

// The size of the data after a header whose transition times take
// TIME_SIZE bytes each (4 in the version 1 block, 8 in the 64-bit one) and
// whose leap second records take 4 more. The counts are 32-bit, so the sum
// cannot overflow 64 bits.
uint64_t data_size(const Counts& c, uint64_t time_size) {
    return c.times * (time_size + 1) + c.types * 6 + c.chars + c.leaps * (time_size + 4) +
           c.is_std + c.is_ut;
}

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

// Steps over one or more digits at line[at], if there are any.
bool skip_digits(const uint8_t* line, size_t length, size_t& at) {
    const size_t start = at;
    while (at < length && is_digit(line[at])) {
        ++at;
    }
    return at > start;
}

// The footer's TZ string, as far as musl's parser trusts it: a quoted name
// (<...>) is read six bytes at a time whatever it holds, and a rule of the
// form Mm.w.d has its two dots stepped over unseen. Anything else stops its
// parser within the line.
bool footer_is_sound(const uint8_t* line, size_t length) {
    for (size_t at = 0; at < length; ++at) {
        if (line[at] == '<') {
            size_t close = at + 1;
            while (close < length && close <= at + 7 && line[close] != '>') {
                ++close;
            }
            if (close == length || line[close] != '>') {
                return false;
            }
            at = close;
        } else if (line[at] == ',' && at + 1 < length && line[at + 1] == 'M') {
            size_t rule = at + 2;
            if (!skip_digits(line, length, rule) || rule == length || line[rule++] != '.' ||
                !skip_digits(line, length, rule) || rule == length || line[rule++] != '.' ||
                !skip_digits(line, length, rule)) {
                return false;
            }
            at = rule - 1;
        }
    }
    return true;
}

} // namespace

bool zone_file_is_sound(const uint8_t* bytes, size_t size) {
    if (size < HEADER_SIZE || !is_header(bytes) || bytes[4] < '2' || bytes[4] > '4') {
        return false;
    }
    // musl skips the version 1 block by its header's counts and reads the
    // 64-bit block alone.
    const uint64_t second = HEADER_SIZE + data_size(read_counts(bytes), 4);
    if (second + HEADER_SIZE > size || !is_header(bytes + static_cast<size_t>(second))) {
        return false;
    }
    const Counts c = read_counts(bytes + static_cast<size_t>(second));
    const uint64_t data = second + HEADER_SIZE;
    const uint64_t end = data + data_size(c, 8);
    if (end > size || c.types == 0 || c.chars == 0) {
        return false;
    }
    // Within the file now, so every offset fits a size_t.
    const uint8_t* type_of_transition = bytes + static_cast<size_t>(data + c.times * 8);
    for (size_t i = 0; i < static_cast<size_t>(c.times); ++i) {
        if (type_of_transition[i] >= c.types) {
            return false;
        }
    }
    const uint8_t* types = type_of_transition + static_cast<size_t>(c.times);
    for (size_t i = 0; i < static_cast<size_t>(c.types); ++i) {
        if (types[i * 6 + 5] >= c.chars) {
            return false;
        }
    }
    // The TZ string for the times after the last transition, on a line of
    // its own after the data. musl finds it by looking back from the file's
    // last byte, a newline, for the newline before it. Without it musl makes
    // up rules from the types, which give neither the zone's date nor UTC's.
    if (end + 1 >= size || bytes[static_cast<size_t>(end)] != '\n' || bytes[size - 1] != '\n') {
        return false;
    }
    size_t line = size - 1;
    while (bytes[line - 1] != '\n') {
        --line;
    }
    return footer_is_sound(bytes + line, size - 1 - line);
}
