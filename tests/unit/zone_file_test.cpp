#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zone_file.hpp"
#include "zone_layout.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_zone(const std::string& name) {
    std::ifstream in("/usr/share/zoneinfo/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool sound(const Bytes& bytes) {
    // A copy of exactly that size, so that AddressSanitizer sees any read
    // past the end.
    const Bytes copy(bytes);
    return zone_file_is_sound(copy.data(), copy.size());
}

const char* const ZONES[] = {"Asia/Tokyo",          "America/New_York", "Europe/Berlin", "UTC",
                             "Australia/Lord_Howe", "Asia/Kathmandu",   "EST5EDT"};

TEST(ZoneFile, TheSystemsZonesAreSound) {
    for (const char* zone : ZONES) {
        const Bytes bytes = read_zone(zone);
        ASSERT_GT(bytes.size(), 44U) << zone;
        EXPECT_TRUE(sound(bytes)) << zone;
    }
}

// Cut short anywhere, a file no longer holds what its headers count.
TEST(ZoneFile, EveryCutFails) {
    for (const char* zone : {"Asia/Tokyo", "Europe/Berlin"}) {
        const Bytes bytes = read_zone(zone);
        for (size_t size = 0; size < bytes.size(); ++size) {
            EXPECT_FALSE(sound(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size))))
                << zone << " cut to " << size << " bytes";
        }
    }
}

TEST(ZoneFile, HeadersAndCounts) {
    const Bytes tokyo = read_zone("Asia/Tokyo");
    const ZoneLayout l = zone_layout(tokyo.data());
    struct Case {
        const char* what;
        size_t at;
        uint8_t byte;
    };
    const Case cases[] = {
        {"no magic", 0, 'X'},
        {"version 1 alone", 4, 0},
        {"version 1 by name", 4, '1'},
        {"an unknown version", 4, '5'},
        {"a version 1 count past the end", 32, 0xFF},
        {"a version 1 count that misplaces the second header", 43, 1},
        {"no magic in the second header", l.second_header + 1, 'X'},
        {"a 64-bit count past the end", l.second_header + 32, 0xFF},
        {"a 64-bit count of one more type", l.second_header + 39,
         static_cast<uint8_t>(l.type_count + 1)},
    };
    for (const Case& c : cases) {
        Bytes bytes = tokyo;
        bytes[c.at] = c.byte;
        EXPECT_FALSE(sound(bytes)) << c.what;
    }
    // Version 3 and 4 are read as version 2.
    for (const uint8_t version : {uint8_t{'3'}, uint8_t{'4'}}) {
        Bytes bytes = tokyo;
        bytes[4] = version;
        bytes[l.second_header + 4] = version;
        EXPECT_TRUE(sound(bytes)) << version;
    }
}

TEST(ZoneFile, IndicesInRange) {
    const Bytes berlin = read_zone("Europe/Berlin");
    const ZoneLayout l = zone_layout(berlin.data());
    ASSERT_GT(l.time_count, 0U);
    Bytes bytes = berlin;
    bytes[l.type_of_transition + l.time_count - 1] = static_cast<uint8_t>(l.type_count);
    EXPECT_FALSE(sound(bytes)) << "the last transition's type one past the types";
    bytes[l.type_of_transition + l.time_count - 1] = static_cast<uint8_t>(l.type_count - 1);
    EXPECT_TRUE(sound(bytes)) << "the last type";

    bytes = berlin;
    bytes[l.types + 5] = static_cast<uint8_t>(l.char_count);
    EXPECT_FALSE(sound(bytes)) << "an abbreviation one past the characters";
    bytes[l.types + 5] = static_cast<uint8_t>(l.char_count - 1);
    EXPECT_TRUE(sound(bytes)) << "the last character";
}

// musl finds the TZ string by looking back from the file's last newline to
// the one before it, and trusts what it finds there.
TEST(ZoneFile, TheFooterLine) {
    const Bytes tokyo = read_zone("Asia/Tokyo");
    const size_t end = zone_layout(tokyo.data()).data_end;
    ASSERT_EQ(tokyo[end], '\n');
    const Bytes data(tokyo.begin(), tokyo.begin() + static_cast<long>(end));
    const auto with_footer = [&data](const std::string& footer) {
        Bytes bytes = data;
        bytes.insert(bytes.end(), footer.begin(), footer.end());
        return bytes;
    };
    struct Case {
        const char* footer;
        bool sound;
    };
    const Case cases[] = {
        {"\nJST-9\n", true},
        {"", false},        // no footer
        {"\n\n", true},     // an empty TZ string
        {"\n", false},      // the newline that ends it has none before it
        {"JST-9\n", false}, // no newline after the data
        {"\nJST-9", false}, // no newline at the end
        {"\n<+09>-9\n", true},
        {"\n<+09-9\n", false},
        {"\n<+0545678>-9\n", false},
        {"\nEST5EDT,M3.2.0,M11.1.0\n", true},
        {"\nEST5EDT,M3.2.0/2:00,M11.1.0/2\n", true},
        {"\nEST5EDT,J60,300\n", true},
        {"\nEST5EDT,M3\n", false},
        {"\nEST5EDT,M3.2\n", false},
        {"\nEST5EDT,M3.2.0,M11.1\n", false},
        {"\nEST5EDT,M.2.0,M11.1.0\n", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sound(with_footer(c.footer)), c.sound) << '"' << c.footer << '"';
    }
}

TEST(ZoneFile, NoTypesOrNoCharacters) {
    // A file of two empty blocks: no transition, no type, no abbreviation.
    Bytes header(44, 0);
    header[0] = 'T';
    header[1] = 'Z';
    header[2] = 'i';
    header[3] = 'f';
    header[4] = '2';
    Bytes bytes = header;
    bytes.insert(bytes.end(), header.begin(), header.end());
    EXPECT_FALSE(sound(bytes));
}

} // namespace
