// Our own reading of the local time zone, for the static programs, whose C
// library does not read TZ, TZDIR or the zone files as the GNU C library and
// date(1) do. Three small readers over plain records, none of which
// allocates:
//   posix_zone.cpp  POSIX TZ strings (POSIX.1-2017, XBD 8.3)
//   zone_file.cpp   zone files (TZif, RFC 8536, versions 1 to 4)
//   zone_lookup.cpp what TZ names, in the GNU C library's order, each file
//                   opened once and read once into memory
// Plain code, so that the host can test it against the GNU C library.
#ifndef DAYTEST_POSIX_ZONE_HPP
#define DAYTEST_POSIX_ZONE_HPP

#include <stddef.h>
#include <stdint.h>

#include "civil.hpp"

// The day on which a POSIX rule switches, and the local time of day.
struct ZoneRule {
    enum class Kind : uint8_t {
        julian,      // Jn: day n of 1 to 365, 29 February never counted
        day_of_year, // n: day n of 0 to 365, 29 February counted
        month_week,  // Mm.w.d: weekday d of week w (5: the last) of month m
    };
    Kind kind;
    uint8_t month;   // 1 to 12
    uint8_t week;    // 1 to 5
    uint8_t weekday; // 0 Sunday to 6
    uint16_t day;    // for julian and day_of_year
    int32_t time;    // seconds after local midnight, -167 h to 167 h
};

// A POSIX TZ string: standard time, and daylight saving time between two
// rules if it has a daylight name.
struct PosixZone {
    int32_t standard_offset; // seconds east of UTC
    int32_t daylight_offset;
    bool has_daylight;
    // A daylight name with no rules: the zone directory's posixrules file
    // says when it switches.
    bool needs_rules;
    ZoneRule start; // in standard time
    ZoneRule end;   // in daylight saving time
};

// Reads the LENGTH bytes at TEXT, the whole of a TZ string, into ZONE.
// False, and ZONE unspecified, unless every field is there and in range.
bool read_posix_zone(const char* text, size_t length, PosixZone& zone);

// The UTC offset at INSTANT under ZONE.
int32_t posix_offset_at(const PosixZone& zone, int64_t instant);

// A zone file, as views into its bytes: the block of 32-bit times in a file
// of version 1, the 64-bit one otherwise. The counts are checked against
// the file and every index against its table.
struct ZoneFile {
    const uint8_t* times;   // time_count times of time_size bytes
    const uint8_t* type_of; // time_count indices into types
    const uint8_t* types;   // type_count records of 6 bytes
    const uint8_t* leaps;   // leap_count records of time_size + 4 bytes
    const uint8_t* is_std;  // std_count flags, one for each of the first types
    const uint8_t* is_ut;   // ut_count flags
    uint32_t time_count;
    uint32_t type_count;
    uint32_t leap_count;
    uint32_t std_count;
    uint32_t ut_count;
    uint8_t time_size; // 4 or 8
    bool has_footer;
    PosixZone footer; // for the instants after the last transition
};

// A zone file's numbers, big-endian: a 32-bit one, and a time of SIZE
// bytes, 4 or 8, both signed.
inline uint32_t read_zone32(const uint8_t* p) {
    return uint32_t{p[0]} << 24U | uint32_t{p[1]} << 16U | uint32_t{p[2]} << 8U | p[3];
}
inline int64_t read_zone_time(const uint8_t* p, uint8_t size) {
    if (size == 4) {
        return static_cast<int32_t>(read_zone32(p));
    }
    return static_cast<int64_t>(uint64_t{read_zone32(p)} << 32U | read_zone32(p + 4));
}

// Reads the SIZE bytes at BYTES, a whole zone file, into FILE. False, and
// FILE unspecified, for a file that is not one or is damaged.
bool read_zone_file(const uint8_t* bytes, size_t size, ZoneFile& file);

// A type's UTC offset, and whether it is daylight saving time.
inline int32_t zone_type_offset(const ZoneFile& f, uint32_t type) {
    return static_cast<int32_t>(read_zone32(f.types + static_cast<size_t>(type) * 6));
}
inline bool zone_type_is_daylight(const ZoneFile& f, uint32_t type) {
    return f.types[static_cast<size_t>(type) * 6 + 4] != 0;
}

// What the local time is made of at an instant: the UTC offset, and the
// leap seconds counted so far by a zone whose clock counts them (right/...),
// which come off the instant first.
struct ZoneOffset {
    int32_t offset;
    int32_t leap_seconds;
};

// The zone in force: UTC, a POSIX string, a zone file, or the rules of the
// posixrules file under a POSIX string's offsets.
struct Zone {
    enum class Kind : uint8_t { utc, posix, file, file_rules } kind;
    PosixZone posix; // posix; file_rules: the offsets to use
    ZoneFile file;   // file, file_rules
    // file_rules: the file's own offsets of standard and daylight saving
    // time, as of its last transitions, which the transitions' local times
    // are read at.
    int32_t file_standard_offset;
    int32_t file_daylight_offset;
};

ZoneOffset zone_offset_at(const Zone& zone, int64_t instant);

// The local date at INSTANT under ZONE; invalid where its year does not fit
// the C library's struct tm, as the C libraries then fail.
struct LocalTime {
    bool valid;
    CivilDate date;
    int32_t second_of_day;
};
LocalTime local_time_in(const Zone& zone, int64_t instant);

// The largest zone file read: real ones are a few KiB, and one larger is UTC
// (where the GNU C library reads it; the manual pages' CAVEATS say so).
inline constexpr size_t ZONE_FILE_MAX = static_cast<size_t>(256) * 1024;

// The zone that TZ and TZDIR name now, as the GNU C library reads them.
// Its files are read into static storage, which the next call reuses.
Zone look_up_zone();

#endif
