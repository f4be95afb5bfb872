// Real zone files damaged many ways, each read by the date source in a
// child process of its own: the child must end normally, write nothing, and
// give for each instant the zone's date or UTC's, never a signal or any
// other date. A plain program, for the musl builds, which GoogleTest cannot
// be linked with; it runs against glibc too.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "local_date.hpp"
#include "zone_layout.hpp"

namespace {

// Each zone at instants where its date is not UTC's, so that a damaged
// file read as UTC is told from one read as the zone: late in the UTC day
// for the zones east of it, early for those west of it; in March and in
// July, on either side of the northern summer time (Lord Howe's runs the
// other way), and on New Year's Eve of 1994, before the zones' last
// transitions.
constexpr int INSTANT_COUNT = 3;
struct ZoneInstants {
    const char* zone;
    time_t instants[INSTANT_COUNT];
};
const ZoneInstants ZONES[] = {
    {"Asia/Tokyo", {1773617400, 1784154600, 788916600}},
    {"America/New_York", {1773626400, 1784170800, 788929200}},
    {"Europe/Berlin", {1773617400, 1784154600, 788916600}},
    {"Australia/Lord_Howe", {1773617400, 1784154600, 788916600}},
};

struct Answers {
    LocalDate dates[INSTANT_COUNT];
};

constexpr size_t FILE_MAX = 65536;
unsigned char original[FILE_MAX];
unsigned char damaged[FILE_MAX];

int passed = 0;
int failed = 0;
// The damaged file and the child's output, in a directory of the run's own.
char path[600];
char output[600];

bool same(const LocalDate& a, const LocalDate& b) {
    return a.day_of_month == b.day_of_month && a.day_of_week == b.day_of_week;
}

// The instants of the zone that the run damages now.
const time_t* instants = nullptr;

Answers answers_under(const char* tz) {
    setenv("TZ", tz, 1);
    Answers answers{};
    for (int i = 0; i < INSTANT_COUNT; ++i) {
        answers.dates[i] = local_date_at(instants[i]);
    }
    return answers;
}

bool write_file(const char* name, const unsigned char* bytes, size_t size) {
    const int file = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        return false;
    }
    const bool written = write(file, bytes, size) == static_cast<ssize_t>(size);
    return close(file) == 0 && written;
}

size_t read_zone(const char* zone) {
    char name[256];
    snprintf(name, sizeof name, "/usr/share/zoneinfo/%s", zone);
    const int file = open(name, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return 0;
    }
    const ssize_t size = read(file, original, sizeof original);
    close(file);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// Reads damaged[0, size) as the zone file in a child, which sends back its
// answers through a pipe, its output to a file that must stay empty.
void try_damage(const char* zone, const char* what, size_t size, const Answers& intact,
                const Answers& utc) {
    int channel[2];
    if (!write_file(path, damaged, size) || pipe(channel) != 0) {
        printf("FAIL: %s, %s: cannot set the case up\n", zone, what);
        ++failed;
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        const Answers answers = answers_under(path);
        const bool sent = write(channel[1], &answers, sizeof answers) == sizeof answers;
        _exit(sent ? 0 : 3);
    }
    close(channel[1]);
    Answers answers{};
    const bool received = read(channel[0], &answers, sizeof answers) == sizeof answers;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    struct stat written {};
    stat(output, &written);
    const char* fault = nullptr;
    if (WIFSIGNALED(status)) {
        fault = strsignal(WTERMSIG(status));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !received) {
        fault = "no answer";
    } else if (written.st_size != 0) {
        fault = "output";
    } else {
        for (int i = 0; i < INSTANT_COUNT; ++i) {
            if (!same(answers.dates[i], intact.dates[i]) && !same(answers.dates[i], utc.dates[i])) {
                fault = "neither the zone's date nor UTC's";
            }
        }
    }
    if (fault == nullptr) {
        ++passed;
    } else {
        ++failed;
        printf("FAIL: %s, %s: %s\n", zone, what, fault);
    }
}

// A small generator of pseudo-random numbers, seeded, so that every run
// damages the same bytes.
uint32_t random_state = 20261222;
uint32_t next_random() {
    random_state = random_state * 1103515245U + 12345U;
    return random_state >> 8U;
}

// The intact file's date at each instant, which must not be UTC's: else a
// damage read as UTC would pass for the zone.
bool tells_from_utc(const char* zone, const Answers& intact, const Answers& utc) {
    bool told = true;
    for (int i = 0; i < INSTANT_COUNT; ++i) {
        if (same(intact.dates[i], utc.dates[i])) {
            printf("FAIL: %s: its date at %lld is UTC's, which a damage read as UTC would give\n",
                   zone, static_cast<long long>(instants[i]));
            ++failed;
            told = false;
        }
    }
    return told;
}

void damage_zone(const ZoneInstants& of) {
    const char* zone = of.zone;
    instants = of.instants;
    const size_t size = read_zone(zone);
    if (size < 44) {
        printf("FAIL: %s: cannot read it\n", zone);
        ++failed;
        return;
    }
    char intact_path[256];
    snprintf(intact_path, sizeof intact_path, "/usr/share/zoneinfo/%s", zone);
    const Answers intact = answers_under(intact_path);
    const Answers utc = answers_under("UTC0");
    if (!tells_from_utc(zone, intact, utc)) {
        return;
    }
    char what[96];

    // Cut short at every length.
    for (size_t cut = 0; cut < size; ++cut) {
        memcpy(damaged, original, cut);
        snprintf(what, sizeof what, "cut to %zu bytes", cut);
        try_damage(zone, what, cut, intact, utc);
    }

    // Each byte of both headers' counts made 0, 0xFF, one more and one less.
    const ZoneLayout layout = zone_layout(original);
    const size_t second = layout.second_header;
    const size_t headers[] = {0, second};
    for (const size_t header : headers) {
        for (size_t at = header + 20; at < header + 44 && at < size; ++at) {
            const unsigned char values[] = {0, 0xFF, static_cast<unsigned char>(original[at] + 1),
                                            static_cast<unsigned char>(original[at] - 1)};
            for (const unsigned char value : values) {
                memcpy(damaged, original, size);
                damaged[at] = value;
                snprintf(what, sizeof what, "byte %zu made 0x%02X", at, value);
                try_damage(zone, what, size, intact, utc);
            }
        }
    }

    // Transition types and abbreviation indices out of range, one at a
    // time, and a few bytes of the data changed at random after the first
    // header: the magic, the version, and the footer's newlines.
    const uint32_t times = layout.time_count;
    const uint32_t types = layout.type_count;
    const uint32_t chars = layout.char_count;
    const size_t index = layout.type_of_transition;
    const size_t type_records = layout.types;
    for (uint32_t i = 0; i < times; i += 1 + times / 16) {
        memcpy(damaged, original, size);
        damaged[index + i] = static_cast<unsigned char>(types + next_random() % (256 - types));
        snprintf(what, sizeof what, "transition %u of type %u", i, damaged[index + i]);
        try_damage(zone, what, size, intact, utc);
    }
    for (uint32_t i = 0; i < types; ++i) {
        memcpy(damaged, original, size);
        damaged[type_records + i * 6 + 5] =
            static_cast<unsigned char>(chars + next_random() % (256 - chars));
        snprintf(what, sizeof what, "type %u's abbreviation at %u", i,
                 damaged[type_records + i * 6 + 5]);
        try_damage(zone, what, size, intact, utc);
    }
    const size_t structure[] = {0, 1, 2, 3, 4, second, second + 4, size - 1};
    for (int round = 0; round < 64; ++round) {
        memcpy(damaged, original, size);
        const size_t at = structure[next_random() % (sizeof structure / sizeof structure[0])];
        damaged[at] = static_cast<unsigned char>(next_random());
        snprintf(what, sizeof what, "byte %zu made 0x%02X", at, damaged[at]);
        try_damage(zone, what, size, intact, utc);
    }

    // The magic followed by 40 bytes of 0xFF.
    memcpy(damaged, "TZif", 4);
    memset(damaged + 4, 0xFF, 40);
    try_damage(zone, "TZif and 40 bytes of 0xFF", 44, intact, utc);
}

} // namespace

// zone_damage_check [ZONE INSTANT]: the table's zones damaged; or, to show
// the check of the table's instants failing, that check alone on ZONE at
// INSTANT (seconds since 1970).
int main(int argc, char** argv) {
    if (argc == 3) {
        const auto at = static_cast<time_t>(strtoll(argv[2], nullptr, 10));
        const time_t given[INSTANT_COUNT] = {at, at, at};
        instants = given;
        char intact_path[256];
        snprintf(intact_path, sizeof intact_path, "/usr/share/zoneinfo/%s", argv[1]);
        const Answers intact = answers_under(intact_path);
        passed += tells_from_utc(argv[1], intact, answers_under("UTC0")) ? 1 : 0;
        printf("%d passed, %d failed\n", passed, failed);
        return failed == 0 && passed > 0 ? 0 : 1;
    }
    const char* tmp = getenv("TMPDIR");
    char made[512];
    snprintf(made, sizeof made, "%s/zone_damage.XXXXXX",
             tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    if (mkdtemp(made) == nullptr) {
        printf("FAIL: no directory for the damaged files\n");
        return 1;
    }
    snprintf(path, sizeof path, "%s/zone", made);
    snprintf(output, sizeof output, "%s/output", made);
    for (const ZoneInstants& zone : ZONES) {
        damage_zone(zone);
    }
    unlink(path);
    unlink(output);
    rmdir(made);
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
