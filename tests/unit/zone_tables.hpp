// The zone readers' tables and the instants at which to compare them: TZ
// strings, one damage for each check of the zone file reader, and a zone's
// changes of offset and its file's transitions. The differential test
// against glibc on the host (zone_reader_test.cpp) runs them, and so does
// the plain program that checks a static build where no glibc of its
// processor can be installed (zone_reader_check.cpp). Plain C headers only,
// for musl.
#ifndef TESTS_UNIT_ZONE_TABLES_HPP
#define TESTS_UNIT_ZONE_TABLES_HPP

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "zone.hpp"
#include "zone_layout.hpp"

inline constexpr int64_t YEAR_1850 = -3786825600;
inline constexpr int64_t YEAR_1900 = -2208988800;
inline constexpr int64_t YEAR_1970 = 0;
inline constexpr int64_t YEAR_2101 = 4133980800;

// The instants at which OFFSET(instant) changes, from FROM to TO, each given
// to FOUND: found by going in steps of STEP and halving a step in which it
// changed.
template <typename Offset, typename Found>
void each_change(Offset offset, int64_t from, int64_t to, int64_t step, Found found) {
    int64_t previous = from;
    for (int64_t at = from + step; at < to; at += step) {
        if (offset(at) != offset(previous)) {
            int64_t low = previous;
            int64_t high = at;
            while (high - low > 1) {
                const int64_t middle = low + (high - low) / 2;
                (offset(middle) == offset(low) ? low : high) = middle;
            }
            found(high);
        }
        previous = at;
    }
}

// A zone file's own instants, each given to FOUND: its transitions, and its
// leap seconds and 27 seconds after each (the leap seconds' count, 27 at
// most, comes off the time of day).
template <typename Found> void each_file_instant(const Zone& zone, Found found) {
    if (zone.kind != Zone::Kind::file) {
        return;
    }
    const ZoneFile& f = zone.file;
    for (uint32_t i = 0; i < f.time_count; ++i) {
        found(read_zone_time(f.times + size_t{i} * f.time_size, f.time_size));
    }
    for (uint32_t i = 0; i < f.leap_count; ++i) {
        const int64_t leap = read_zone_time(f.leaps + size_t{i} * (f.time_size + 4U), f.time_size);
        found(leap);
        found(leap + 27);
    }
}

struct StringCase {
    const char* tz;
    bool valid;
};

// TZ strings, read where no file of the name exists. Those that are not
// sound (a field out of range, a rule missing, anything left over) read as
// UTC, whatever glibc makes of them.
inline constexpr StringCase STRINGS[] = {
    {"JST-9", true},
    {"EST5EDT,M3.2.0,M11.1.0", true},
    {"EST5EDT4,M3.2.0/2:00:00,M11.1.0/2:00", true},
    {"EST+5EDT+4,M3.2.0/02,M11.1.0/02", true},
    {"<+0330>-3:30", true},
    {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", true},
    {"IST-2IDT,M3.4.4/26,M10.5.0", true},
    {"AEST-10AEDT,M10.1.0,M4.1.0/3", true},
    {"NZST-12NZDT,M9.5.0,M4.1.0/3", true},
    {"<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45", true},
    {"ABCDEFG-10", true},
    {"<ABCDEFG>-10", true},
    {"<A1+B2-C3D4E5F6G7H8>-10:30", true},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-10", true},
    {"<ABC>-10<DEF>,M3.5.0,M10.5.0/3", true},
    {"XXX-24", true},
    {"XXX24", true},
    {"XXX-24:59:59", true},
    {"XXX+24:59:59", true},
    {"XXX0", true},
    {"XXX-0:0:1", true},
    {"XXX0YYY,J1/0,J365/24", true},
    {"XXX0YYY,0/0,365/0", true},
    {"XXX3YYY,0/0,J365/25", true},
    {"XXX0YYY,J60,J300", true},
    {"XXX0YYY,59,300", true},
    {"XXX5YYY4,M1.1.0,M12.5.6", true},
    {"XXX5YYY4,M2.5.1,M2.5.2", true},
    // Rules that start and end at the same instant: never daylight time.
    {"EST5EDT,M3.2.0/2,M3.2.0/3", true},
    {"EST5EDT4,M3.2.0/-167,M11.1.0/167", true},
    {"EST5EDT4,M3.2.0/167:59:59,M11.1.0/-167:59:59", true},
    {"ABC-5:30:15DEF-6:45:30,M4.1.0/1:30:45,M10.1.0/1:30:45", true},
    {"EST5EDT,M100000.1.0,M11.1.0", false},
    {"EST5EDT,M13.1.0,M11.1.0", false},
    {"EST5EDT,M0.1.0,M11.1.0", false},
    {"EST5EDT,M3.6.0,M11.1.0", false},
    {"EST5EDT,M3.0.0,M11.1.0", false},
    {"EST5EDT,M3.1.7,M11.1.0", false},
    {"EST5EDT,J0,J365", false},
    {"EST5EDT,J366,J1", false},
    {"EST5EDT,366,1", false},
    {"EST5EDT,M3.2.0/168,M11.1.0", false},
    {"EST5EDT,M3.2.0/2:60,M11.1.0", false},
    {"EST5EDT,M3.2.0/,M11.1.0", false},
    {"EST5EDT,M3.2.0", false},
    {"EST5EDT,M3.2.0,", false},
    {"EST5EDT,", false},
    {"EST5EDT,M3.2.0,M11.1.0x", false},
    {"EST5EDT,M3.2.0,M11.1.0,", false},
    {"XXX-25", false},
    {"XXX-5:60", false},
    {"XXX-5:30:60", false},
    {"XXX-005", false},
    {"XXX+-5", false},
    {"ES5", false},
    {"<AB>5", false},
    {"<ABC5", false},
    {"<ABCDEFG-10", false},
    {"<AB C>5", false},
    {"JST", false},
    {"JST-", false},
    {"JST-9 ", false},
    {" JST-9", false},
    {"JST-9,M3.2.0,M11.1.0", false},
    {"JST-9DS", false},
};

// A zone file's bytes, with room for a damage to add some.
struct ZoneBytes {
    uint8_t bytes[8192];
    size_t size;
};

// Reads the file at PATH whole into B; false if it cannot, or if it does
// not fit.
inline bool load_zone_bytes(const char* path, ZoneBytes& b) {
    FILE* f = fopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    b.size = fread(b.bytes, 1, sizeof b.bytes, f);
    const bool whole = feof(f) != 0 && ferror(f) == 0;
    fclose(f);
    return whole && b.size > 0;
}

inline void put_zone32(ZoneBytes& b, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        b.bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// A zero byte inserted at AT, the rest moved up by one.
inline void insert_zero(ZoneBytes& b, size_t at) {
    memmove(b.bytes + at + 1, b.bytes + at, b.size - at);
    b.bytes[at] = 0;
    ++b.size;
}

// The eight bytes at A and those at C swapped.
inline void swap8(ZoneBytes& b, size_t a, size_t c) {
    uint8_t kept[8];
    memcpy(kept, b.bytes + a, 8);
    memcpy(b.bytes + a, b.bytes + c, 8);
    memcpy(b.bytes + c, kept, 8);
}

// The footer's string, between the file's last two newlines, replaced by
// FOOTER (with its own newline).
inline void with_footer(ZoneBytes& b, const char* footer) {
    --b.size;
    while (b.bytes[b.size - 1] != '\n') {
        --b.size;
    }
    const size_t length = strlen(footer);
    memcpy(b.bytes + b.size, footer, length);
    b.size += length;
}

// One damage to a copy of a real file, Asia/Tokyo or right/UTC (the leap
// seconds), or a file made from nothing; read: whether glibc reads the
// result, and so must ours.
struct Damage {
    enum class Base : uint8_t { tokyo, leaps, nothing };
    const char* what;
    Base base;
    void (*apply)(ZoneBytes& b, const ZoneLayout& l);
    bool read;
};

inline const char* damage_base_path(Damage::Base base) {
    return base == Damage::Base::leaps ? "/usr/share/zoneinfo/right/UTC"
                                       : "/usr/share/zoneinfo/Asia/Tokyo";
}

inline const Damage DAMAGES[] = {
    {"as it is", Damage::Base::tokyo, [](ZoneBytes&, const ZoneLayout&) {}, true},
    {"leap seconds as they are", Damage::Base::leaps, [](ZoneBytes&, const ZoneLayout&) {}, true},
    {"first magic", Damage::Base::tokyo, [](ZoneBytes& b, const ZoneLayout&) { b.bytes[0] = 'X'; },
     false},
    {"second magic", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) { b.bytes[l.second_header + 3] = 'X'; }, false},
    // A flag more than there are types, with a byte more to hold it, so
    // that the rest of the file is where it was.
    {"version 1 block: more standard time flags than types", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) {
         put_zone32(b, 24, zone_read32(b.bytes + 36) + 1);
         insert_zero(b, l.second_header);
     },
     false},
    {"more UT flags than types", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) {
         put_zone32(b, l.second_header + 20, l.type_count + 1);
         insert_zero(b, l.data_end);
     },
     false},
    // Headers with every count 0, and an empty footer: no type to read.
    {"no type", Damage::Base::nothing,
     [](ZoneBytes& b, const ZoneLayout&) {
         memset(b.bytes, 0, 88);
         memcpy(b.bytes, "TZif2", 5);
         memcpy(b.bytes + 44, "TZif2", 5);
         b.bytes[88] = '\n';
         b.bytes[89] = '\n';
         b.size = 90;
     },
     false},
    {"cut in the data", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) { b.size = l.data_end - 5; }, false},
    {"cut at the footer", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) { b.size = l.data_end; }, false},
    {"a transition's type out of range", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) {
         b.bytes[l.type_of_transition] = static_cast<uint8_t>(l.type_count);
     },
     false},
    {"a daylight flag of 2", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) { b.bytes[l.types + 4] = 2; }, false},
    {"an abbreviation past the characters", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) {
         b.bytes[l.types + 5] = static_cast<uint8_t>(l.char_count + 1);
     },
     false},
    {"an abbreviation at the end of the characters, which glibc reads past them",
     Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) {
         b.bytes[l.types + 5] = static_cast<uint8_t>(l.char_count);
     },
     false},
    {"the last designation without its NUL", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) {
         b.bytes[l.types + size_t{l.type_count} * 6 + l.char_count - 1] = 'X';
     },
     false},
    {"two transitions out of order", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) {
         swap8(b, l.second_header + 44, l.second_header + 52);
     },
     false},
    {"two leap seconds out of order", Damage::Base::leaps,
     [](ZoneBytes& b, const ZoneLayout& l) { swap8(b, l.leaps, l.leaps + 12); }, false},
    {"no newline before the footer", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) { b.bytes[l.data_end] = ' '; }, false},
    {"no newline after the footer", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout&) { b.bytes[b.size - 1] = ' '; }, false},
    {"a footer's hour past 24", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout&) { with_footer(b, "JST-25\n"); }, false},
    {"a footer without rules for its daylight name", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout&) { with_footer(b, "EST5EDT\n"); }, false},
    {"an empty footer, which glibc reads", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout&) { with_footer(b, "\n"); }, true},
    {"version 1 alone, which glibc reads", Damage::Base::tokyo,
     [](ZoneBytes& b, const ZoneLayout& l) {
         b.size = l.second_header;
         b.bytes[4] = '\0';
     },
     true},
};

// The bytes of damage D, in B; false if its file cannot be read.
inline bool damaged_bytes(const Damage& d, ZoneBytes& b) {
    if (!load_zone_bytes(damage_base_path(d.base), b) || b.size < 44) {
        return false;
    }
    const ZoneLayout layout = zone_layout(b.bytes);
    d.apply(b, layout);
    return true;
}

#endif
