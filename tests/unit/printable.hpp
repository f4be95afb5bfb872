// Argument texts as a test report shows them: control bytes, bytes of 0x80
// and above, quotes and backslashes as C escapes, so that a test's name and
// its failure messages stay readable.
#ifndef TESTS_UNIT_PRINTABLE_HPP
#define TESTS_UNIT_PRINTABLE_HPP

#include <cstdio>
#include <string>

inline std::string printable(const std::string& text) {
    std::string shown = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown + '"';
}

#endif
