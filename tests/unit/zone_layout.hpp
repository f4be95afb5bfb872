// Where the parts of a zone file of version 2 or later begin, read from its
// headers as RFC 8536 lays them out, for the tests that damage one part at
// a time. Worked out apart from the check under test. Plain C headers only,
// for musl.
#ifndef TESTS_UNIT_ZONE_LAYOUT_HPP
#define TESTS_UNIT_ZONE_LAYOUT_HPP

#include <stddef.h>
#include <stdint.h>

inline uint32_t zone_read32(const uint8_t* p) {
    return uint32_t{p[0]} << 24U | uint32_t{p[1]} << 16U | uint32_t{p[2]} << 8U | p[3];
}

struct ZoneLayout {
    size_t second_header;      // the 64-bit block's header
    size_t type_of_transition; // one byte per transition
    size_t types;              // six bytes per type, the abbreviation's index last
    size_t leaps;              // twelve bytes per leap second
    size_t data_end;           // where the footer's newline is
    uint32_t time_count;
    uint32_t type_count;
    uint32_t char_count;
};

// The file's first 44 bytes, and the 44 after its version 1 block, must be
// there.
inline ZoneLayout zone_layout(const uint8_t* b) {
    const size_t v1 = zone_read32(b + 20) + zone_read32(b + 24) + zone_read32(b + 28) * 8 +
                      zone_read32(b + 32) * 5 + zone_read32(b + 36) * 6 + zone_read32(b + 40);
    ZoneLayout l{};
    l.second_header = 44 + v1;
    const uint8_t* h = b + l.second_header;
    l.time_count = zone_read32(h + 32);
    l.type_count = zone_read32(h + 36);
    l.char_count = zone_read32(h + 40);
    l.type_of_transition = l.second_header + 44 + size_t{l.time_count} * 8;
    l.types = l.type_of_transition + l.time_count;
    l.leaps = l.types + size_t{l.type_count} * 6 + l.char_count;
    l.data_end = l.leaps + zone_read32(h + 28) * 12 + zone_read32(h + 24) + zone_read32(h + 20);
    return l;
}

#endif
