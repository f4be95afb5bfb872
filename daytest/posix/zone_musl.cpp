// musl reads TZ its own way: EST5EDT as a POSIX string where the zone file
// of that name exists, TZDIR not at all, and a zone file without checking
// it. This reads TZ as glibc does, checks the zone file it names, and hands
// musl the file by its path, or UTC, or the POSIX string.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "local_date.hpp"
#include "zone_file.hpp"

namespace {

constexpr char ZONE_DIRECTORY[] = "/usr/share/zoneinfo";
constexpr char LOCAL_ZONE[] = "/etc/localtime";
constexpr char UTC[] = "UTC0";

// A zone file is a few KiB: one larger than this is no zone file.
constexpr size_t ZONE_FILE_MAX = 256 * 1024;
uint8_t zone_file[ZONE_FILE_MAX + 1];

// ':', the path and its NUL: what musl is handed.
char zone_path[1 + PATH_MAX + 1];

enum class ZoneFile { missing, sound, damaged };

ZoneFile read_zone_file(const char* path) {
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return ZoneFile::missing;
    }
    size_t size = 0;
    ssize_t got = 0;
    while (size < sizeof zone_file &&
           (got = read(file, zone_file + size, sizeof zone_file - size)) > 0) {
        size += static_cast<size_t>(got);
    }
    close(file);
    if (got < 0 || size > ZONE_FILE_MAX) {
        return ZoneFile::damaged;
    }
    return zone_file_is_sound(zone_file, size) ? ZoneFile::sound : ZoneFile::damaged;
}

// Whether musl takes TZ for a POSIX string, as it decides it: a name of up
// to six letters, or of up to six bytes between < and >, followed by an
// offset's sign or digit, or the name UTC or GMT alone.
bool musl_reads_as_posix(const char* tz) {
    constexpr size_t NAME_MAX_LENGTH = 6;
    size_t length = 0;
    const char* after = tz;
    if (*tz == '<') {
        while (length < NAME_MAX_LENGTH && tz[1 + length] != '>' && tz[1 + length] != '\0') {
            ++length;
        }
        after = tz + 1 + length + (tz[1 + length] == '>' ? 1 : 0);
    } else {
        while (length < NAME_MAX_LENGTH && ((tz[length] >= 'a' && tz[length] <= 'z') ||
                                            (tz[length] >= 'A' && tz[length] <= 'Z'))) {
            ++length;
        }
        after = tz + length;
    }
    if (after == tz) {
        return false;
    }
    const bool offset = *after == '+' || *after == '-' || (*after >= '0' && *after <= '9');
    return offset || (length == 3 && (strncmp(tz, "UTC", 3) == 0 || strncmp(tz, "GMT", 3) == 0));
}

// zone_path := ':' DIRECTORY SEPARATOR NAME, a path that musl maps as it
// stands, for it begins with / or ./; false if it does not fit.
bool make_zone_path(const char* directory, const char* separator, const char* name) {
    const char* dot = *directory == '/' ? "" : "./";
    char* out = zone_path;
    *out++ = ':';
    const char* const parts[] = {dot, directory, separator, name};
    for (const char* part : parts) {
        const size_t length = strlen(part);
        if (static_cast<size_t>(out - zone_path) + length > PATH_MAX) {
            return false;
        }
        memcpy(out, part, length);
        out += length;
    }
    *out = '\0';
    return true;
}

// What TZ means, in glibc's order: unset, /etc/localtime; empty, UTC; a
// leading : dropped; then a zone file (an absolute path as it is, anything
// else under TZDIR or the zone directory), and a POSIX string only when no
// such file exists. A file that cannot be read or fails the check is UTC.
const char* zone_for_musl(const char* tz) {
    if (tz == nullptr) {
        return read_zone_file(LOCAL_ZONE) == ZoneFile::sound ? nullptr : UTC;
    }
    if (*tz == ':') {
        ++tz;
    }
    if (*tz == '\0') {
        return UTC;
    }
    bool fits = false;
    if (*tz == '/') {
        fits = make_zone_path(tz, "", "");
    } else {
        const char* directory = getenv("TZDIR");
        if (directory == nullptr || *directory == '\0') {
            directory = ZONE_DIRECTORY;
        }
        fits = make_zone_path(directory, "/", tz);
    }
    switch (fits ? read_zone_file(zone_path + 1) : ZoneFile::missing) {
    case ZoneFile::sound:
        return zone_path;
    case ZoneFile::damaged:
        return UTC;
    case ZoneFile::missing:
        break;
    }
    // No such file: a POSIX string, unless musl would go looking for a file
    // of that name in its own directories, unchecked.
    return musl_reads_as_posix(tz) ? tz : UTC;
}

} // namespace

void set_up_zone() {
    const char* zone = zone_for_musl(getenv("TZ"));
    if (zone != nullptr) {
        setenv("TZ", zone, 1);
    }
    tzset();
}
