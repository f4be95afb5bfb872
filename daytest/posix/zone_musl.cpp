// musl reads TZ its own way: EST5EDT as a POSIX string where the zone file
// of that name exists, TZDIR not at all, and a zone file without checking
// it. This reads TZ as glibc does, checks the zone file it names, and hands
// musl the file by its path (or by TZ as it stands, where that names the
// same file to musl), or UTC, or the POSIX string.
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
constexpr size_t ZONE_FILE_MAX = size_t{256} * 1024;
// "TZ=", ':', a zone file's path and its NUL.
constexpr size_t ENTRY_MAX = 3 + 1 + PATH_MAX + 1;

} // namespace

// TZ's entry as musl is to read it, and after it the zone file while it is
// checked, in one static area: the first touch of each page of static
// storage costs more than all the checking. Static storage, not setenv,
// which would bring in the allocator; zeroed, not a "TZ=" in the image,
// which would add its pages to every program file.
//
// A common symbol, which the linker puts after every other zeroed variable,
// the C library's among them: these then keep to the one page that the
// kernel clears at start-up, which the entry and most zone files share with
// them. C++ has no common variables, so the assembler makes it.
#define ZONE_STORAGE_SIZE 270336 // 264 KiB
#define STRING_OF(x) #x
#define STRING(x) STRING_OF(x)
static_assert(ZONE_STORAGE_SIZE >= ENTRY_MAX + ZONE_FILE_MAX + 1);
extern "C" char daytest_zone_storage[ZONE_STORAGE_SIZE];
asm(".comm daytest_zone_storage, " STRING(ZONE_STORAGE_SIZE) ", 32");

namespace {

char* const tz_entry = daytest_zone_storage;
// The entry's value, where a zone file's path is made: ':' and the path.
char* const zone_path = tz_entry + 3;

enum class ZoneFile { missing, sound, damaged };

// Reads the file at PATH into the storage after the entry made so far.
ZoneFile read_zone_file(const char* path) {
    // No O_CLOEXEC: the programs start nothing, and musl spends a second
    // system call on it.
    const int file = open(path, O_RDONLY);
    if (file < 0) {
        return ZoneFile::missing;
    }
    const size_t start = 3 + strlen(zone_path) + 1;
    auto* const bytes = reinterpret_cast<uint8_t*>(tz_entry + start);
    const size_t capacity = sizeof daytest_zone_storage - start;
    // One read: a regular file gives all it holds at once, and anything
    // that gives less fails the check as a file cut short.
    const ssize_t got = read(file, bytes, capacity);
    close(file);
    if (got < 0 || static_cast<size_t>(got) > ZONE_FILE_MAX) {
        return ZoneFile::damaged;
    }
    const size_t size = static_cast<size_t>(got);
    return zone_file_is_sound(bytes, size) ? ZoneFile::sound : ZoneFile::damaged;
}

// Whether musl takes TZ for a POSIX string, as it decides it: a name of up
// to six letters, or of up to six bytes between < and >, followed by an
// offset's sign or digit, or the name UTC or GMT alone.
bool musl_reads_as_posix(const char* tz) {
    constexpr size_t NAME_MAX_LENGTH = 6;
    size_t length = 0;
    const char* after = nullptr;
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

// Whether musl, handed NAME as it is, maps NAME's file under the zone
// directory, the first place it looks: a name that it does not take for a
// POSIX string, that has no '.' (with one, musl maps it from the working
// directory or not at all) and that is no longer than a file name.
bool musl_finds_as_named(const char* name) {
    return strchr(name, '.') == nullptr && strlen(name) <= NAME_MAX && !musl_reads_as_posix(name);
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

// TZ and TZDIR from one pass over the environment, and where TZ's entry is.
struct ZoneVariables {
    char** tz_entry;
    const char* tz;
    const char* tzdir;
};

ZoneVariables read_zone_variables() {
    ZoneVariables found{nullptr, nullptr, nullptr};
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* e = *entry;
        if (e[0] != 'T' || e[1] != 'Z') {
            continue;
        }
        if (e[2] == '=') {
            found.tz_entry = entry;
            found.tz = e + 3;
        } else if (strncmp(e + 2, "DIR=", 4) == 0) {
            found.tzdir = e + 6;
        }
    }
    return found;
}

// What TZ means, in glibc's order: unset, /etc/localtime; empty, UTC; a
// leading : dropped; then a zone file (an absolute path as it is, anything
// else under TZDIR or the zone directory), and a POSIX string only when no
// such file exists. A file that cannot be read or fails the check is UTC.
// Null: musl is to read TZ as it stands.
const char* zone_for_musl(const char* tz, const char* tzdir) {
    if (tz == nullptr) {
        return read_zone_file(LOCAL_ZONE) == ZoneFile::sound ? nullptr : UTC;
    }
    if (*tz == ':') {
        ++tz;
    }
    if (*tz == '\0') {
        return UTC;
    }
    const bool has_tzdir = tzdir != nullptr && *tzdir != '\0';
    const bool fits = *tz == '/' ? make_zone_path(tz, "", "")
                                 : make_zone_path(has_tzdir ? tzdir : ZONE_DIRECTORY, "/", tz);
    switch (fits ? read_zone_file(zone_path + 1) : ZoneFile::missing) {
    case ZoneFile::sound:
        // TZ as it stands where musl maps this file from it: from 32 bytes
        // on, which most paths reach, musl copies TZ into the heap, and the
        // allocator's start-up costs more than the checking.
        return *tz != '/' && !has_tzdir && musl_finds_as_named(tz) ? nullptr : zone_path;
    case ZoneFile::damaged:
        return UTC;
    case ZoneFile::missing:
        break;
    }
    // No such file: a POSIX string, unless musl would go looking for a file
    // of that name in its own directories, unchecked.
    return musl_reads_as_posix(tz) ? tz : UTC;
}

// The environment when TZ was not in it: musl reads TZ alone of it, and the
// programs nothing.
char* tz_alone[] = {tz_entry, nullptr};

void hand_to_musl(char** entry, const char* zone) {
    if (zone != zone_path) {
        // A POSIX string too long for the entry is UTC, not musl's to look
        // up.
        const char* value = strlen(zone) < ENTRY_MAX - 3 ? zone : UTC;
        memcpy(zone_path, value, strlen(value) + 1);
    }
    tz_entry[0] = 'T';
    tz_entry[1] = 'Z';
    tz_entry[2] = '=';
    if (entry != nullptr) {
        *entry = tz_entry;
    } else {
        environ = tz_alone;
    }
}

} // namespace

void set_up_zone() {
    const ZoneVariables variables = read_zone_variables();
    // TZ as an earlier call left it: musl has it already.
    if (variables.tz_entry != nullptr && *variables.tz_entry == tz_entry) {
        return;
    }
    const char* zone = zone_for_musl(variables.tz, variables.tzdir);
    if (zone != nullptr) {
        hand_to_musl(variables.tz_entry, zone);
    }
    // No tzset(): musl's localtime_r reads TZ itself, on every call.
}
