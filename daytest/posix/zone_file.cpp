// Zone files as RFC 8536 lays them out, versions 1 to 4: a header and a
// block of data with 32-bit times, then, from version 2 on, a second header
// and block with 64-bit times and a footer line holding a TZ string; the
// leap seconds of the right/ zones too (local_time.cpp counts them). What
// the GNU C library rejects is rejected here too; so is what it reads
// without a sound answer (transitions out of order, a designation that does
// not end within the characters, a footer it would read only in part).
#include "zone.hpp"

namespace {

constexpr size_t HEADER_SIZE = 44;

// A header's counts, in the order of the file.
struct Counts {
    uint32_t is_ut;
    uint32_t is_std;
    uint32_t leaps;
    uint32_t times;
    uint32_t types;
    uint32_t chars;
};

bool read_header(const uint8_t* p, Counts& c) {
    if (p[0] != 'T' || p[1] != 'Z' || p[2] != 'i' || p[3] != 'f') {
        return false;
    }
    const uint8_t* n = p + 20;
    c = Counts{read_zone32(n),      read_zone32(n + 4),  read_zone32(n + 8),
               read_zone32(n + 12), read_zone32(n + 16), read_zone32(n + 20)};
    return c.is_std <= c.types && c.is_ut <= c.types;
}

// The bytes of the data after a header. The counts are 32-bit, so the sum
// cannot overflow 64 bits.
uint64_t data_size(const Counts& c, uint64_t time_size) {
    return uint64_t{c.times} * (time_size + 1) + uint64_t{c.types} * 6 + c.chars +
           uint64_t{c.leaps} * (time_size + 4) + c.is_std + c.is_ut;
}

// Whether a designation, with length bytes of the characters from its start
// on, ends with its NUL within them, as each must: glibc reads one that does
// not (an index at their end, or a last one unterminated) past them, up to a
// NUL of whatever memory follows, or into memory that is not there.
bool designation_ends(const uint8_t* designation, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (designation[i] == '\0') {
            return true;
        }
    }
    return false;
}

// Every index within its table, every designation ending within the
// characters, every daylight flag 0 or 1, the transitions and the leap
// seconds in strictly ascending order.
bool is_consistent(const ZoneFile& f, const uint8_t* chars, uint32_t char_count) {
    if (f.type_count == 0) {
        return false;
    }
    int64_t previous = INT64_MIN;
    for (uint32_t i = 0; i < f.time_count; ++i) {
        const int64_t at =
            read_zone_time(f.times + static_cast<size_t>(i) * f.time_size, f.time_size);
        if (f.type_of[i] >= f.type_count || (i > 0 && at <= previous)) {
            return false;
        }
        previous = at;
    }
    for (uint32_t i = 0; i < f.type_count; ++i) {
        const uint32_t designation = f.types[static_cast<size_t>(i) * 6 + 5];
        if (f.types[static_cast<size_t>(i) * 6 + 4] > 1 || designation >= char_count ||
            !designation_ends(chars + designation, char_count - designation)) {
            return false;
        }
    }
    const uint32_t leap_size = f.time_size + 4U;
    previous = INT64_MIN;
    for (uint32_t i = 0; i < f.leap_count; ++i) {
        const int64_t at =
            read_zone_time(f.leaps + static_cast<size_t>(i) * leap_size, f.time_size);
        if (i > 0 && at <= previous) {
            return false;
        }
        previous = at;
    }
    return true;
}

} // namespace

bool read_zone_file(const uint8_t* bytes, size_t size, ZoneFile& f) {
    Counts c{};
    if (size < HEADER_SIZE || !read_header(bytes, c)) {
        return false;
    }
    uint64_t at = HEADER_SIZE;
    uint8_t time_size = 4;
    // From version 2 on, the 64-bit block alone, after the 32-bit one.
    if (bytes[4] != '\0') {
        at += data_size(c, 4);
        if (at + HEADER_SIZE > size || !read_header(bytes + at, c)) {
            return false;
        }
        at += HEADER_SIZE;
        time_size = 8;
    }
    const uint64_t end = at + data_size(c, time_size);
    if (end > size) {
        return false;
    }
    // Within the file now, so every offset fits a size_t.
    const uint8_t* next = bytes + at;
    const auto take = [&next](size_t length) {
        const uint8_t* part = next;
        next += length;
        return part;
    };
    f = ZoneFile{};
    f.time_size = time_size;
    f.time_count = c.times;
    f.type_count = c.types;
    f.leap_count = c.leaps;
    f.std_count = c.is_std;
    f.ut_count = c.is_ut;
    f.times = take(static_cast<size_t>(c.times) * time_size);
    f.type_of = take(c.times);
    f.types = take(static_cast<size_t>(c.types) * 6);
    const uint8_t* chars = take(c.chars);
    f.leaps = take(static_cast<size_t>(c.leaps) * (time_size + 4U));
    f.is_std = take(c.is_std);
    f.is_ut = take(c.is_ut);
    if (!is_consistent(f, chars, c.chars)) {
        return false;
    }
    if (time_size == 4) {
        return true;
    }
    // The footer: a newline, a TZ string, a newline, and nothing after. An
    // empty string leaves the last transition's type in force.
    const size_t footer = static_cast<size_t>(end);
    if (size - footer < 2 || bytes[footer] != '\n' || bytes[size - 1] != '\n') {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(bytes + footer + 1);
    const size_t length = size - footer - 2;
    if (length == 0) {
        return true;
    }
    f.has_footer = true;
    // A footer's string names its rules: posixrules is for TZ alone.
    return read_posix_zone(text, length, f.footer) && !f.footer.needs_rules;
}
