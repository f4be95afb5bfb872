// Our zone readers against the GNU C library's localtime_r, on the same TZ:
// every file under the zone directory (right/ too), and TZ strings of every
// form, from 1900 to 2100 at a step, and a second either side of every
// change of offset, transition and leap second and of the local midnights
// around them. Each instant is compared whole: date, weekday, time of day
// and offset. What the builds still read otherwise, by design, is in the
// manual pages' CAVEATS.
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "glibc_time.hpp"
#include "zone_layout.hpp"
#include "zone_tables.hpp"

namespace {

constexpr int64_t DAY = 86400;
// A week (a month where the tests run emulated) and an hour and seven
// seconds: every time of day and weekday comes round.
#ifndef DAYTEST_STEP_DAYS
#define DAYTEST_STEP_DAYS 7
#endif
constexpr int64_t STEP = DAYTEST_STEP_DAYS * DAY + 3607;

struct Differences {
    int compared = 0;
    int differing = 0;
    std::string first;
};

void compare(const Zone& zone, int64_t instant, Differences& d) {
    ++d.compared;
    const Reading theirs = glibc_reading(instant);
    const Reading ours = our_reading(zone, instant);
    if (same_reading(theirs, ours)) {
        return;
    }
    if (d.differing++ == 0) {
        d.first = "at " + std::to_string(instant) + ": glibc " + std::to_string(theirs.day) +
                  "th, minute " + std::to_string(theirs.minute_of_day) + ", offset " +
                  std::to_string(theirs.offset) + "; ours " + std::to_string(ours.day) +
                  "th, minute " + std::to_string(ours.minute_of_day) + ", offset " +
                  std::to_string(ours.offset);
    }
}

// An instant and a second either side of it, and of the local midnights
// before and after it.
void compare_around(const Zone& zone, int64_t instant, Differences& d) {
    const Reading local = glibc_reading(instant);
    const int64_t midnight =
        instant - (local.valid ? int64_t{local.minute_of_day} * 60 + local.second : 0);
    for (const int64_t at : {instant, midnight, midnight + DAY}) {
        for (int64_t delta = -1; delta <= 1; ++delta) {
            compare(zone, at + delta, d);
        }
    }
}

// The instants at which an offset changes, from FROM to TO.
template <typename Offset> std::vector<int64_t> changes(Offset offset, int64_t from, int64_t to) {
    std::vector<int64_t> found;
    each_change(offset, from, to, STEP, [&found](int64_t at) { found.push_back(at); });
    return found;
}

// From FROM to TO in steps, and around every change of glibc's offset that
// the steps pass over; around every one of EXTRA too (a file's transitions
// and leap seconds, which may come closer together than a step).
Differences compare_range(const Zone& zone, int64_t from, int64_t to,
                          const std::vector<int64_t>& extra = {}) {
    Differences d;
    for (int64_t at = from; at < to; at += STEP) {
        compare(zone, at, d);
    }
    const auto offset = [](int64_t at) { return glibc_reading(at).offset; };
    for (const int64_t at : changes(offset, from, to)) {
        compare_around(zone, at, d);
    }
    for (const int64_t at : extra) {
        if (at >= from && at < to) {
            compare_around(zone, at, d);
        }
    }
    return d;
}

std::vector<int64_t> file_instants(const Zone& zone) {
    std::vector<int64_t> instants;
    each_file_instant(zone, [&instants](int64_t at) { instants.push_back(at); });
    return instants;
}

std::string read_bytes(const char* path) {
    std::string bytes;
    FILE* f = fopen(path, "rb");
    if (f != nullptr) {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) {
            bytes.append(buffer, got);
        }
        fclose(f);
    }
    return bytes;
}

Zone zone_for(const char* tz) {
    glibc_set_zone(tz);
    return look_up_zone();
}

std::vector<std::string> zone_files;

int note_file(const char* path, const struct stat* /*unused*/, int type, FTW* /*unused*/) {
    if (type == FTW_F) {
        zone_files.emplace_back(path);
    }
    return 0;
}

class ZoneReader : public testing::Test {
  protected:
    void TearDown() override {
        unsetenv("TZ");
        unsetenv("TZDIR");
        tzset();
    }
};

// Every file, the right/ ones with their leap seconds and the files that
// are no zone files (zone.tab, tzdata.zi) among them, from 1900 to 2100.
TEST_F(ZoneReader, EveryZoneFileAgreesWithGlibc) {
    zone_files.clear();
    ASSERT_EQ(nftw("/usr/share/zoneinfo", note_file, 16, FTW_PHYS), 0);
    ASSERT_GT(zone_files.size(), 500U);
    int zones = 0;
    int leap_zones = 0;
    int compared = 0;
    for (const std::string& path : zone_files) {
        const Zone zone = zone_for(path.c_str());
        zones += zone.kind == Zone::Kind::file ? 1 : 0;
        leap_zones += zone.kind == Zone::Kind::file && zone.file.leap_count > 0 ? 1 : 0;
        const Differences d = compare_range(zone, YEAR_1900, YEAR_2101, file_instants(zone));
        compared += d.compared;
        EXPECT_EQ(d.differing, 0) << path << ": " << d.differing << " of " << d.compared
                                  << " differ, first " << d.first;
    }
    EXPECT_GT(zones, 500);
    EXPECT_GT(leap_zones, 100);
    printf("%zu files, %d read as zone files, %d of them with leap seconds; %d instants\n",
           zone_files.size(), zones, leap_zones, compared);
}

// From 1970 on: before it, glibc reads every rule in 1970's dates.
TEST_F(ZoneReader, TzStringsAgreeWithGlibcOrAreUtc) {
    for (const StringCase& c : STRINGS) {
        const Zone zone = zone_for(c.tz);
        if (!c.valid) {
            EXPECT_EQ(zone.kind, Zone::Kind::utc) << c.tz;
            continue;
        }
        ASSERT_EQ(zone.kind, Zone::Kind::posix) << c.tz;
        const Differences d = compare_range(zone, YEAR_1970, YEAR_2101);
        EXPECT_EQ(d.differing, 0) << c.tz << ": " << d.differing << " of " << d.compared
                                  << " differ, first " << d.first;
    }
}

// A daylight name without rules takes the switches of the posixrules file
// (New York's here), at the local times they have there: a switch at 2:00
// in New York is one at 2:00 under the string's offsets too. The GNU C
// library instead moves them by the difference of the offsets, one way or
// the other depending on what it read before, and after New York's last
// transition (2037) takes New York's own offsets: so the oracle here is
// glibc's New York, whose switches ours must follow.
TEST_F(ZoneReader, RulelessStringsFollowPosixrules) {
    constexpr int32_t new_york_daylight = -4 * 3600;
    glibc_set_zone("America/New_York");
    const std::vector<int64_t> new_york =
        changes([](int64_t at) { return glibc_reading(at).offset == new_york_daylight; }, YEAR_1900,
                YEAR_2101);
    ASSERT_GT(new_york.size(), 200U);
    struct Ruler {
        const char* tz;
        int32_t standard;
        int32_t daylight;
    };
    const Ruler rulers[] = {
        {"EST5EDT4", -5 * 3600, -4 * 3600}, {"CET-1CEST", 3600, 7200},
        {"<+01>-1<+02>", 3600, 7200},       {"XYZ3ABC2", -3 * 3600, -2 * 3600},
        {"AAA-10BBB-11:30", 36000, 41400},  {"AAA-10BBB", 36000, 39600},
    };
    for (const Ruler& ruler : rulers) {
        const Zone zone = zone_for(ruler.tz);
        ASSERT_EQ(zone.kind, Zone::Kind::file_rules) << ruler.tz;
        const auto offset = [&zone](int64_t at) { return our_reading(zone, at).offset; };
        const std::vector<int64_t> ours = changes(offset, YEAR_1900, YEAR_2101);
        std::vector<int64_t> expected;
        for (const int64_t at : new_york) {
            glibc_set_zone("America/New_York");
            const int64_t before = glibc_reading(at - 1).offset;
            const bool was_daylight = before == new_york_daylight;
            expected.push_back(at + before - (was_daylight ? ruler.daylight : ruler.standard));
        }
        EXPECT_EQ(ours, expected) << ruler.tz;
        for (const int64_t at : ours) {
            EXPECT_TRUE(offset(at) == ruler.standard || offset(at) == ruler.daylight)
                << ruler.tz << " at " << at;
        }
    }
}

// posixrules files made from real ones, each under a string of other
// offsets, against the file's own switches as glibc reads it as a zone:
// switches given in UT stay at their instants (Berlin's since 1981); those
// given in local standard time, with no UT flags (Sydney's), move by the
// difference of the standard offsets, 10 h and the string's 3 h west, into
// daylight time and out of it alike (the string's two hours ahead, the
// file's one); the offsets they are read at are the file's last (Apia's
// since 2012, a day away from its first); and where the footer has no
// daylight saving time, the last transition's kind stays in force
// (Sydney's made to keep its 2037 summer time for good).
TEST_F(ZoneReader, RulelessStringsUnderPosixrulesFiles) {
    const int64_t year_1981 = 347155200;
    const int64_t year_2008 = 1199145600;
    const int64_t year_2012 = 1325376000;
    const int64_t year_2037 = 2114380800;
    const std::string sydney = read_bytes("/usr/share/zoneinfo/Australia/Sydney");
    ASSERT_GT(sydney.size(), 100U);
    const std::string sydney_in_summer =
        sydney.substr(0, sydney.rfind('\n', sydney.size() - 2) + 1) + "<+11>-11\n";
    struct Rules {
        const char* what;
        std::string bytes;
        const char* tz;
        int32_t file_daylight;
        int32_t string_daylight;
        int64_t from;
        int64_t to;
        int64_t moved;
    };
    const Rules rules[] = {
        {"Berlin", read_bytes("/usr/share/zoneinfo/Europe/Berlin"), "XXX-3YYY-4", 7200, 4 * 3600,
         year_1981, year_2037, 0},
        {"Sydney, summer time for good after 2037", sydney_in_summer, "AAA3BBB1", 11 * 3600, -3600,
         year_2008, 20000000001, 13 * 3600},
        {"Apia", read_bytes("/usr/share/zoneinfo/Pacific/Apia"), "AAA-13BBB", 14 * 3600, 14 * 3600,
         year_2012, year_2037, 0},
    };
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/rules.XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/posixrules";
    setenv("TZDIR", dir.c_str(), 1);
    for (const Rules& r : rules) {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(r.bytes.data(), 1, r.bytes.size(), f);
        fclose(f);
        glibc_set_zone(path.c_str());
        const auto file_daylight = [&r](int64_t at) {
            return glibc_reading(at).offset == r.file_daylight;
        };
        std::vector<int64_t> expected = changes(file_daylight, r.from, r.to);
        for (int64_t& at : expected) {
            at += r.moved;
        }
        const Zone zone = zone_for(r.tz);
        ASSERT_EQ(zone.kind, Zone::Kind::file_rules) << r.what;
        const auto daylight = [&zone, &r](int64_t at) {
            return our_reading(zone, at).offset == r.string_daylight;
        };
        EXPECT_GT(expected.size(), 1U) << r.what;
        EXPECT_EQ(changes(daylight, r.from, r.to), expected) << r.what;
    }
    unlink(path.c_str());
    EXPECT_EQ(rmdir(dir.c_str()), 0);
}

// Without a posixrules file, the United States' rules since 2007, as glibc.
TEST_F(ZoneReader, RulelessStringsWithoutPosixrules) {
    setenv("TZDIR", "/nonexistent", 1);
    const Zone zone = zone_for("CET-1CEST");
    ASSERT_EQ(zone.kind, Zone::Kind::posix);
    const Differences d = compare_range(zone, YEAR_1970, YEAR_2101);
    EXPECT_EQ(d.differing, 0) << d.first;
}

// The ways of naming a zone, each read as glibc reads it.
TEST_F(ZoneReader, LookUpAsGlibc) {
    const std::string long_name(300, 'A');
    const std::string long_string = long_name + "-5";
    const std::string long_path = "Asia/" + std::string(5000, 'x');
    struct Row {
        const char* tz;
        const char* tzdir;
    };
    const Row rows[] = {
        {"Asia/Tokyo", nullptr},
        {":Asia/Tokyo", nullptr},
        {"::Asia/Tokyo", nullptr},
        {"./Asia/Tokyo", nullptr},
        {"Asia/../Asia/Tokyo", nullptr},
        {"/usr/share/zoneinfo/Asia/Tokyo", nullptr},
        {"EST5EDT", nullptr},
        {"", nullptr},
        {":", nullptr},
        {"Asia", nullptr},
        {"/usr/share/zoneinfo", nullptr},
        {"Tokyo", "/usr/share/zoneinfo/Asia"},
        {"Asia/Tokyo", ""},
        {"Universal", "/usr/share/zoneinfo/Asia"},
        {"", "/usr/share/zoneinfo/Asia"},
        {"Nowhere/Zone", nullptr},
        {"<ABC-5", nullptr},
        {long_name.c_str(), nullptr},
        {long_string.c_str(), nullptr},
        {long_path.c_str(), nullptr},
    };
    for (const Row& row : rows) {
        if (row.tzdir != nullptr) {
            setenv("TZDIR", row.tzdir, 1);
        } else {
            unsetenv("TZDIR");
        }
        const Zone zone = zone_for(row.tz);
        const Differences d = compare_range(zone, YEAR_1970, YEAR_2101);
        EXPECT_EQ(d.differing, 0) << "TZ=" << std::string(row.tz).substr(0, 40)
                                  << " TZDIR=" << (row.tzdir != nullptr ? row.tzdir : "(unset)")
                                  << ": " << d.first;
    }
}

// A zone directory of the test's own: a sound file, a damaged one, and a
// damaged file and a directory whose names are also TZ strings, which glibc
// then reads as strings.
TEST_F(ZoneReader, DamagedFilesAndDirectoriesAsGlibc) {
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zones.XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const auto write = [&dir](const char* name, const std::string& bytes) {
        FILE* f = fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    };
    const std::string damaged = std::string("TZif2") + std::string(39, '\xff');
    write("Bad", damaged);
    write("Universal", read_bytes("/usr/share/zoneinfo/Asia/Tokyo"));
    // A posixrules file of one type, which glibc does not take for rules.
    write("posixrules", read_bytes("/usr/share/zoneinfo/UTC"));
    // Tokyo with its first type made daylight saving time: before the first
    // transition, the first type that is not.
    std::string daylight_first = read_bytes("/usr/share/zoneinfo/Asia/Tokyo");
    const ZoneLayout t = zone_layout(reinterpret_cast<const uint8_t*>(daylight_first.data()));
    daylight_first[t.types + 4] = 1;
    write("Daylight_first", daylight_first);
    write("XYZ11", damaged);
    write("<ABC>-5", "not a zone file\n");
    ASSERT_EQ(mkdir((dir + "/ABC-3").c_str(), 0700), 0);
    setenv("TZDIR", dir.c_str(), 1);
    for (const char* tz : {"Bad", "XYZ11", "<ABC>-5", "ABC-3", "Missing", "UTC", "", "CET-1CEST",
                           "Daylight_first"}) {
        const Zone zone = zone_for(tz);
        // Before 1970 glibc reads a TZ string's rules in 1970's dates.
        const int64_t from = zone.kind == Zone::Kind::file ? YEAR_1850 : YEAR_1970;
        const Differences d = compare_range(zone, from, YEAR_2101);
        EXPECT_EQ(d.differing, 0) << "TZ=" << tz << ": " << d.first;
    }
    EXPECT_EQ(zone_for("XYZ11").kind, Zone::Kind::posix);
    EXPECT_EQ(zone_for("").kind, Zone::Kind::file);
    for (const char* name :
         {"Bad", "XYZ11", "<ABC>-5", "Universal", "posixrules", "Daylight_first"}) {
        unlink((dir + "/" + name).c_str());
    }
    rmdir((dir + "/ABC-3").c_str());
    EXPECT_EQ(rmdir(dir.c_str()), 0);
}

// The largest zone file read, the 256 KiB (262144 bytes) that the manual
// pages' CAVEATS promise, is read as glibc reads it; one byte more is UTC,
// where glibc reads it. Tokyo's version 1 block alone, whose data both take
// and whose tail both leave, made up to each size with zeros.
TEST_F(ZoneReader, TheLargestZoneFile) {
    constexpr size_t PROMISED_MAX = 262144;
    std::string tokyo = read_bytes("/usr/share/zoneinfo/Asia/Tokyo");
    ASSERT_GT(tokyo.size(), 100U);
    tokyo.resize(zone_layout(reinterpret_cast<const uint8_t*>(tokyo.data())).second_header);
    tokyo[4] = '\0';
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/large.XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/zone";
    for (const size_t size : {PROMISED_MAX, PROMISED_MAX + 1}) {
        std::string bytes = tokyo;
        bytes.resize(size, '\0');
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        const Zone zone = zone_for(path.c_str());
        EXPECT_EQ(glibc_reading(1773617400).offset, 9 * 3600)
            << size << " bytes, as glibc reads them";
        if (size <= PROMISED_MAX) {
            EXPECT_EQ(zone.kind, Zone::Kind::file) << size << " bytes";
            const Differences d = compare_range(zone, YEAR_1850, YEAR_2101);
            EXPECT_EQ(d.differing, 0) << size << " bytes: " << d.first;
        } else {
            EXPECT_EQ(zone.kind, Zone::Kind::utc) << size << " bytes";
        }
    }
    unlink(path.c_str());
    EXPECT_EQ(rmdir(dir.c_str()), 0);
}

// One damage for each check of the zone file reader, to a copy of a real
// file: each is refused. Beside them, what glibc reads and so must ours.
TEST_F(ZoneReader, EachCheckRefusesItsDamage) {
    for (const Damage& d : DAMAGES) {
        ZoneBytes b{};
        ASSERT_TRUE(damaged_bytes(d, b)) << d.what;
        ZoneFile read{};
        // An exact copy, so that AddressSanitizer sees a read past its end.
        const std::vector<uint8_t> copy(b.bytes, b.bytes + b.size);
        EXPECT_EQ(read_zone_file(copy.data(), copy.size(), read), d.read) << d.what;
    }
}

// TZ or TZDIR twice in the environment: the first of each, as getenv.
TEST_F(ZoneReader, TheFirstEntryOfEach) {
    char tz_tokyo[] = "TZ=Asia/Tokyo";
    char tz_other[] = "TZ=America/New_York";
    char dir_first[] = "TZDIR=/usr/share/zoneinfo/Asia";
    char dir_other[] = "TZDIR=/usr/share/zoneinfo/America";
    char tz_name[] = "TZ=Tokyo";
    char* twice_tz[] = {tz_tokyo, tz_other, nullptr};
    char* twice_tzdir[] = {tz_name, dir_first, dir_other, nullptr};
    char** const saved = environ;
    for (char** entries : {twice_tz, twice_tzdir}) {
        environ = entries;
        tzset();
        const Zone zone = look_up_zone();
        const Differences d = compare_range(zone, YEAR_1970, YEAR_2101);
        EXPECT_EQ(zone_offset_at(zone, 1798761600).offset, 9 * 3600) << entries[0];
        environ = saved;
        EXPECT_EQ(d.differing, 0) << entries[0] << ": " << d.first;
    }
}

} // namespace
