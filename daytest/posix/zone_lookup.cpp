// What TZ names, in the order of the GNU C library and date(1): unset,
// /etc/localtime; empty, the zone file Universal (UTC); a leading ':'
// dropped; then a zone file, an absolute path as it stands and any other
// name under TZDIR or /usr/share/zoneinfo; where that cannot be read, the
// value as a POSIX string; where that fails too, UTC. TZ and TZDIR are each
// read once, their first entries, as getenv finds them.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "zone.hpp"

namespace {

constexpr char LOCAL_ZONE[] = "/etc/localtime";
constexpr char ZONE_DIRECTORY[] = "/usr/share/zoneinfo";
// The rules for a TZ string with a daylight name and none of its own.
constexpr char RULES_FILE[] = "posixrules";

// Room for one byte more than the largest file, so that one read tells a
// file too large.
uint8_t zone_bytes[ZONE_FILE_MAX + 1];
// A path is made in the same storage, on the same page: the open that takes
// it comes before the read that overwrites it.
static_assert(sizeof zone_bytes >= PATH_MAX);
char* const zone_path = reinterpret_cast<char*>(zone_bytes);

// Opens PATH once and reads it once, whole, into memory: never mapped, so
// that a file rewritten meanwhile can only read as sound or as damaged.
bool read_file(const char* path, ZoneFile& file) {
    // No O_CLOEXEC: the programs start nothing, and musl spends a second
    // system call on it.
    const int descriptor = open(path, O_RDONLY); // NOLINT(android-cloexec-open)
    if (descriptor < 0) {
        return false;
    }
    // A regular file gives all it holds at once; anything that gives less
    // is read as a file cut short.
    const ssize_t got = read(descriptor, zone_bytes, sizeof zone_bytes);
    close(descriptor);
    return got >= 0 && static_cast<size_t>(got) <= ZONE_FILE_MAX &&
           read_zone_file(zone_bytes, static_cast<size_t>(got), file);
}

// NAME's path under the zone directory; null if it is longer than a path
// can be, which no open could find.
const char* path_under(const char* directory, const char* name) {
    const size_t directory_length = strlen(directory);
    const size_t name_length = strlen(name);
    if (directory_length + 1 + name_length >= PATH_MAX) {
        return nullptr;
    }
    char* out = zone_path;
    for (const char* in = directory; *in != '\0'; ++in) {
        *out++ = *in;
    }
    *out++ = '/';
    memcpy(out, name, name_length + 1);
    return zone_path;
}

// The offsets that the file's last transitions of each kind switch to.
void read_file_offsets(Zone& zone) {
    const ZoneFile& f = zone.file;
    bool standard_found = false;
    bool daylight_found = false;
    zone.file_standard_offset = f.time_count == 0 ? zone_type_offset(f, 0) : 0;
    for (uint32_t i = f.time_count; i > 0 && !(standard_found && daylight_found); --i) {
        const uint32_t type = f.type_of[i - 1];
        const bool is_daylight = zone_type_is_daylight(f, type);
        if (!is_daylight && !standard_found) {
            standard_found = true;
            zone.file_standard_offset = zone_type_offset(f, type);
        } else if (is_daylight && !daylight_found) {
            daylight_found = true;
            zone.file_daylight_offset = zone_type_offset(f, type);
        }
    }
    if (!daylight_found) {
        zone.file_daylight_offset = zone.file_standard_offset;
    }
}

// A string with a daylight name and no rules: the switches of the
// posixrules file, or where there is none, the United States' since 2007.
void find_rules(Zone& zone, const char* directory) {
    const char* path = path_under(directory, RULES_FILE);
    if (path != nullptr && read_file(path, zone.file) && zone.file.type_count >= 2) {
        zone.kind = Zone::Kind::file_rules;
        read_file_offsets(zone);
        return;
    }
    zone.posix.start = ZoneRule{ZoneRule::Kind::month_week, 3, 2, 0, 0, 2 * 3600};
    zone.posix.end = ZoneRule{ZoneRule::Kind::month_week, 11, 1, 0, 0, 2 * 3600};
}

// TZ and TZDIR, the first entry of each as getenv finds it, from one pass
// over the environment: two calls of getenv cost more than all the rest.
struct ZoneVariables {
    const char* tz;
    const char* tzdir;
};

ZoneVariables read_zone_variables() {
    ZoneVariables found{nullptr, nullptr};
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* e = *entry;
        if (e[0] != 'T' || e[1] != 'Z') {
            continue;
        }
        if (e[2] == '=') {
            found.tz = found.tz != nullptr ? found.tz : e + 3;
        } else if (found.tzdir == nullptr && strncmp(e + 2, "DIR=", 4) == 0) {
            found.tzdir = e + 6;
        }
    }
    return found;
}

} // namespace

Zone look_up_zone() {
    Zone zone{};
    zone.kind = Zone::Kind::utc;
    const ZoneVariables variables = read_zone_variables();
    const char* tz = variables.tz;
    if (tz == nullptr) {
        if (read_file(LOCAL_ZONE, zone.file)) {
            zone.kind = Zone::Kind::file;
        }
        return zone;
    }
    if (*tz == '\0') {
        tz = "Universal";
    } else if (*tz == ':') {
        ++tz;
    }
    if (*tz == '\0') {
        return zone;
    }
    const char* tzdir = variables.tzdir;
    const char* directory = tzdir != nullptr && *tzdir != '\0' ? tzdir : ZONE_DIRECTORY;
    const char* path = *tz == '/' ? tz : path_under(directory, tz);
    if (path != nullptr && read_file(path, zone.file)) {
        zone.kind = Zone::Kind::file;
        return zone;
    }
    if (read_posix_zone(tz, strlen(tz), zone.posix)) {
        zone.kind = Zone::Kind::posix;
        if (zone.posix.needs_rules) {
            find_rules(zone, directory);
        }
    }
    return zone;
}
