// POSIX TZ strings: std offset [dst [offset] [,start[/time],end[/time]]].
// Every field is range-checked, and anything left over fails the string:
// a string read only in part would give a third answer, neither the zone's
// nor UTC's. Rule times may run from -167 to 167 hours, as zone files of
// version 3 allow and the GNU C library reads everywhere.
#include "civil.hpp"
#include "zone.hpp"

namespace {

// The text being read, and how far.
struct Cursor {
    const char* at;
    const char* end;

    char peek() const { return at < end ? *at : '\0'; }
    bool take(char c) {
        if (peek() != c) {
            return false;
        }
        ++at;
        return true;
    }
};

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A name: three letters or more, or three or more letters, digits, '+' and
// '-' between '<' and '>'. Names are never used, only stepped over.
bool read_name(Cursor& text) {
    const char* start = text.at;
    if (text.take('<')) {
        while (is_letter(text.peek()) || is_digit(text.peek()) || text.peek() == '+' ||
               text.peek() == '-') {
            ++text.at;
        }
        return text.at - start - 1 >= 3 && text.take('>');
    }
    while (is_letter(text.peek())) {
        ++text.at;
    }
    return text.at - start >= 3;
}

// A number of at most MAX, in at most as many digits as MAX has.
bool read_number(Cursor& text, int32_t max, int32_t& value) {
    value = 0;
    int32_t digits = 0;
    for (int32_t left = max; left > 0 && is_digit(text.peek()); left /= 10) {
        value = value * 10 + (*text.at++ - '0');
        ++digits;
    }
    return digits > 0 && !is_digit(text.peek()) && value <= max;
}

// [+-]hh[:mm[:ss]] with hh at most MAX_HOURS, as seconds with the sign.
bool read_time(Cursor& text, int32_t max_hours, int32_t& seconds) {
    const bool negative = text.take('-');
    if (!negative) {
        text.take('+');
    }
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t rest = 0;
    if (!read_number(text, max_hours, hours) ||
        (text.take(':') &&
         (!read_number(text, 59, minutes) || (text.take(':') && !read_number(text, 59, rest))))) {
        return false;
    }
    seconds = hours * 3600 + minutes * 60 + rest;
    if (negative) {
        seconds = -seconds;
    }
    return true;
}

// An offset is written west of Greenwich: EST5 is five hours behind UTC.
bool read_offset(Cursor& text, int32_t& east) {
    if (!is_digit(text.peek()) && text.peek() != '+' && text.peek() != '-') {
        return false;
    }
    int32_t west = 0;
    if (!read_time(text, 24, west)) {
        return false;
    }
    east = -west;
    return true;
}

bool read_rule(Cursor& text, ZoneRule& rule) {
    int32_t value = 0;
    rule = ZoneRule{ZoneRule::Kind::day_of_year, 0, 0, 0, 0, 2 * 3600};
    if (text.take('J')) {
        if (!read_number(text, 365, value) || value == 0) {
            return false;
        }
        rule.kind = ZoneRule::Kind::julian;
        rule.day = static_cast<uint16_t>(value);
    } else if (text.take('M')) {
        int32_t week = 0;
        int32_t weekday = 0;
        if (!read_number(text, 12, value) || value == 0 || !text.take('.') ||
            !read_number(text, 5, week) || week == 0 || !text.take('.') ||
            !read_number(text, 6, weekday)) {
            return false;
        }
        rule.kind = ZoneRule::Kind::month_week;
        rule.month = static_cast<uint8_t>(value);
        rule.week = static_cast<uint8_t>(week);
        rule.weekday = static_cast<uint8_t>(weekday);
    } else {
        if (!read_number(text, 365, value)) {
            return false;
        }
        rule.day = static_cast<uint16_t>(value);
    }
    return !text.take('/') || read_time(text, 167, rule.time);
}

// The day, counted from 1970-01-01, on which RULE switches in YEAR.
int64_t rule_day(const ZoneRule& rule, int64_t year) {
    const int64_t january_1 = days_from_civil(year, 1, 1);
    switch (rule.kind) {
    case ZoneRule::Kind::julian:
        return january_1 + rule.day - 1 + (rule.day >= 60 && is_leap_year(year) ? 1 : 0);
    case ZoneRule::Kind::day_of_year:
        return january_1 + rule.day;
    case ZoneRule::Kind::month_week:
        break;
    }
    const int64_t first = days_from_civil(year, rule.month, 1);
    const int64_t next_month = rule.month == 12 ? days_from_civil(year + 1, 1, 1)
                                                : days_from_civil(year, rule.month + 1, 1);
    int64_t day = first + floor_mod(rule.weekday - civil_from_days(first).weekday, 7);
    // Week 5 is the last such weekday, whether the month has four or five.
    for (int week = 1; week < rule.week && day + 7 < next_month; ++week) {
        day += 7;
    }
    return day;
}

// The instant at which RULE switches in YEAR, its time read at OFFSET.
int64_t rule_instant(const ZoneRule& rule, int64_t year, int32_t offset) {
    return rule_day(rule, year) * SECONDS_PER_DAY + rule.time - offset;
}

} // namespace

bool read_posix_zone(const char* text, size_t length, PosixZone& zone) {
    Cursor c{text, text + length};
    zone = PosixZone{};
    if (!read_name(c) || !read_offset(c, zone.standard_offset)) {
        return false;
    }
    zone.daylight_offset = zone.standard_offset;
    if (c.at == c.end) {
        return true;
    }
    if (!read_name(c)) {
        return false;
    }
    zone.has_daylight = true;
    // Daylight saving time is an hour ahead unless it says otherwise.
    zone.daylight_offset = zone.standard_offset + 3600;
    if (c.at != c.end && c.peek() != ',' && !read_offset(c, zone.daylight_offset)) {
        return false;
    }
    if (c.at == c.end) {
        zone.needs_rules = true;
        return true;
    }
    return c.take(',') && read_rule(c, zone.start) && c.take(',') && read_rule(c, zone.end) &&
           c.at == c.end;
}

int32_t posix_offset_at(const PosixZone& zone, int64_t instant) {
    if (!zone.has_daylight) {
        return zone.standard_offset;
    }
    // The rules of the instant's year in UTC, as the GNU C library reads
    // them: the local year's but for rules that switch within hours of the
    // new year.
    const int64_t year = civil_from_days(floor_div(instant, SECONDS_PER_DAY)).year;
    const int64_t start = rule_instant(zone.start, year, zone.standard_offset);
    const int64_t end = rule_instant(zone.end, year, zone.daylight_offset);
    // South of the equator daylight saving time runs over the new year.
    const bool daylight =
        start > end ? instant < end || instant >= start : instant >= start && instant < end;
    return daylight ? zone.daylight_offset : zone.standard_offset;
}
