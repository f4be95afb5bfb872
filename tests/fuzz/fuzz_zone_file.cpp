// The zone file check on arbitrary bytes, under AddressSanitizer: it must
// read only the file, and every file it passes must keep musl's reader
// within the file. The model below reads as musl 1.2's does (do_tzset and
// scan_trans in src/time/__tz.c), through an accessor that stops the run at
// the first byte outside the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "zone_file.hpp"

namespace {

struct File {
    const uint8_t* bytes;
    uint64_t size;

    uint8_t at(uint64_t offset) const {
        if (offset >= size) {
            std::abort(); // musl would read outside the file
        }
        return bytes[offset];
    }
    // musl's arithmetic is 32-bit where its reads are.
    uint32_t read32(uint64_t offset) const {
        return uint32_t{at(offset)} << 24U | uint32_t{at(offset + 1)} << 16U |
               uint32_t{at(offset + 2)} << 8U | at(offset + 3);
    }
};

constexpr int NAME_MAX_LENGTH = 6; // musl's TZNAME_MAX

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

void get_int(const File& f, uint64_t& p) {
    while (is_digit(f.at(p))) {
        ++p;
    }
}

void get_offset(const File& f, uint64_t& p) {
    if (f.at(p) == '-' || f.at(p) == '+') {
        ++p;
    }
    get_int(f, p);
    for (int part = 0; part < 2 && f.at(p) == ':'; ++part) {
        ++p;
        get_int(f, p);
    }
}

int get_name(const File& f, uint64_t& p) {
    int i = 0;
    if (f.at(p) == '<') {
        ++p;
        while (i < NAME_MAX_LENGTH && f.at(p + static_cast<uint64_t>(i)) != '>') {
            ++i;
        }
        ++p;
    } else {
        while (i < NAME_MAX_LENGTH &&
               static_cast<unsigned>((f.at(p + static_cast<uint64_t>(i)) | 32U) - 'a') < 26U) {
            ++i;
        }
    }
    p += static_cast<uint64_t>(i);
    return i;
}

void get_rule(const File& f, uint64_t& p) {
    if (f.at(p) != 'M') {
        if (f.at(p) == 'J') {
            ++p;
        }
        get_int(f, p);
    } else {
        for (int part = 0; part < 3; ++part) {
            ++p;
            get_int(f, p);
        }
    }
    if (f.at(p) == '/') {
        ++p;
        get_offset(f, p);
    }
}

// The TZ string from the footer line on.
void read_footer(const File& f, uint64_t p) {
    get_name(f, p);
    get_offset(f, p);
    if (get_name(f, p) > 0 && (f.at(p) == '+' || f.at(p) == '-' || is_digit(f.at(p)))) {
        get_offset(f, p);
    }
    for (int rule = 0; rule < 2 && f.at(p) == ','; ++rule) {
        ++p;
        get_rule(f, p);
    }
}

void read_as_musl_does(const File& f) {
    uint32_t skip = 0;
    const uint32_t weights[] = {1, 1, 8, 5, 6, 1};
    for (uint64_t i = 0; i < 6; ++i) {
        skip += f.read32(20 + i * 4) * weights[i];
    }
    const uint64_t trans = uint64_t{skip} + 44 + 44;
    const uint32_t times = f.read32(trans - 12);
    const uint64_t index = trans + (uint64_t{times} << 3U);
    const uint64_t types = index + times;
    const uint64_t abbreviations = types + 6 * uint64_t{f.read32(trans - 8)};
    if (f.at(f.size - 1) == '\n') {
        uint64_t line = f.size - 2;
        while (f.at(line) != '\n') {
            --line;
        }
        read_footer(f, line + 1);
    }
    for (uint64_t m = 0; m < times; ++m) {
        f.read32(trans + m * 8);
        f.read32(trans + m * 8 + 4);
        const uint64_t type = types + 6 * uint64_t{f.at(index + m)};
        f.read32(type);
        f.at(type + 4);
        f.at(abbreviations + f.at(type + 5));
    }
    for (uint64_t type = types; type < abbreviations; type += 6) {
        f.read32(type);
        f.at(type + 4);
        f.at(abbreviations + f.at(type + 5));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // A copy of exactly that size, so that AddressSanitizer stops a read
    // past it.
    const std::vector<uint8_t> file(data, data + size);
    if (zone_file_is_sound(file.data(), file.size())) {
        read_as_musl_does(File{file.data(), file.size()});
    }
    return 0;
}
