// The local time at an instant under a zone that the readers have read.
#include "zone.hpp"

namespace {

// The offset of TYPE: the file's own, or under posixrules the string's
// offset of the same kind, standard or daylight saving time.
int32_t offset_of(const Zone& zone, uint32_t type) {
    if (zone.kind == Zone::Kind::file) {
        return zone_type_offset(zone.file, type);
    }
    return zone_type_is_daylight(zone.file, type) ? zone.posix.daylight_offset
                                                  : zone.posix.standard_offset;
}

// Transition I. Under posixrules, one given in local time is moved by the
// difference between the file's offsets and the string's: the rules switch
// at the same local times, 2:00 in the morning, whatever the offsets.
int64_t transition(const Zone& zone, uint32_t i) {
    const ZoneFile& f = zone.file;
    const int64_t at = read_zone_time(f.times + static_cast<size_t>(i) * f.time_size, f.time_size);
    if (zone.kind == Zone::Kind::file) {
        return at;
    }
    const uint32_t type = f.type_of[i];
    if (type < f.ut_count && f.is_ut[type] != 0) {
        return at;
    }
    const bool in_standard_time = type < f.std_count && f.is_std[type] != 0;
    if (i > 0 && zone_type_is_daylight(f, f.type_of[i - 1]) && !in_standard_time) {
        return at + zone.file_daylight_offset - zone.posix.daylight_offset;
    }
    return at + zone.file_standard_offset - zone.posix.standard_offset;
}

// The first type that is not daylight saving time, or the first type.
uint32_t type_before_transitions(const ZoneFile& f) {
    for (uint32_t type = 0; type < f.type_count; ++type) {
        if (!zone_type_is_daylight(f, type)) {
            return type;
        }
    }
    return 0;
}

int32_t file_offset_at(const Zone& zone, int64_t instant) {
    const ZoneFile& f = zone.file;
    const uint32_t count = f.time_count;
    if (count == 0 || instant < transition(zone, 0)) {
        return offset_of(zone, type_before_transitions(f));
    }
    if (instant >= transition(zone, count - 1)) {
        if (!f.has_footer) {
            return offset_of(zone, f.type_of[count - 1]);
        }
        if (zone.kind == Zone::Kind::file) {
            return posix_offset_at(f.footer, instant);
        }
        // The footer's rules at the string's offsets.
        if (!f.footer.has_daylight) {
            return offset_of(zone, f.type_of[count - 1]);
        }
        PosixZone rules = zone.posix;
        rules.start = f.footer.start;
        rules.end = f.footer.end;
        return posix_offset_at(rules, instant);
    }
    // The last transition at or before the instant: low's.
    uint32_t low = 0;
    uint32_t high = count - 1;
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        if (instant < transition(zone, middle)) {
            high = middle;
        } else {
            low = middle;
        }
    }
    return offset_of(zone, f.type_of[low]);
}

// The leap seconds counted by the instant: the correction of the last
// record at or before it.
int32_t leap_seconds_at(const ZoneFile& f, int64_t instant) {
    const uint32_t record_size = f.time_size + 4U;
    for (uint32_t i = f.leap_count; i > 0; --i) {
        const uint8_t* record = f.leaps + static_cast<size_t>(i - 1) * record_size;
        if (instant >= read_zone_time(record, f.time_size)) {
            return static_cast<int32_t>(read_zone32(record + f.time_size));
        }
    }
    return 0;
}

// Whether YEAR fits struct tm, whose tm_year counts from 1900 in an int.
bool fits_tm(int64_t year) {
    return year - 1900 >= INT32_MIN && year - 1900 <= INT32_MAX;
}

} // namespace

ZoneOffset zone_offset_at(const Zone& zone, int64_t instant) {
    switch (zone.kind) {
    case Zone::Kind::utc:
        return ZoneOffset{0, 0};
    case Zone::Kind::posix:
        return ZoneOffset{posix_offset_at(zone.posix, instant), 0};
    case Zone::Kind::file:
    case Zone::Kind::file_rules:
        break;
    }
    return ZoneOffset{file_offset_at(zone, instant), leap_seconds_at(zone.file, instant)};
}

LocalTime local_time_in(const Zone& zone, int64_t instant) {
    int64_t days = floor_div(instant, SECONDS_PER_DAY);
    // Rules are read in the UTC year, which must fit as the local one.
    if (!fits_tm(civil_from_days(days).year)) {
        return LocalTime{false, CivilDate{}, 0};
    }
    const ZoneOffset offset = zone_offset_at(zone, instant);
    // Apart, so that nothing overflows at the ends of the range.
    const int64_t second =
        floor_mod(instant, SECONDS_PER_DAY) + offset.offset - int64_t{offset.leap_seconds};
    days += floor_div(second, SECONDS_PER_DAY);
    const CivilDate date = civil_from_days(days);
    if (!fits_tm(date.year)) {
        return LocalTime{false, CivilDate{}, 0};
    }
    return LocalTime{true, date, static_cast<int32_t>(floor_mod(second, SECONDS_PER_DAY))};
}
