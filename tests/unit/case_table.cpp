#include "case_table.hpp"

#include <array>
#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace {

[[noreturn]] void reject(const std::string& where, const std::string& why) {
    throw std::runtime_error(where + ": " + why);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// \t, \xHH and \\, the escapes the tables' header names. read_cases hands
// the line to printf %b, which knows more; a table that used them would
// mean one thing there and another here, so they are refused.
std::string unescape(const std::string& text, const std::string& where) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        const char escape = i + 1 < text.size() ? text[i + 1] : '\0';
        if (escape == 't' || escape == '\\') {
            bytes += escape == 't' ? '\t' : '\\';
            i += 1;
        } else if (escape == 'x' && i + 3 < text.size() && hex_digit(text[i + 2]) >= 0 &&
                   hex_digit(text[i + 3]) >= 0) {
            bytes += static_cast<char>(hex_digit(text[i + 2]) * 16 + hex_digit(text[i + 3]));
            i += 3;
        } else {
            reject(where, "an escape that is not \\t, \\xHH or \\\\");
        }
    }
    return bytes;
}

// After the escapes, as split_line does: a \x22 groups like a typed quote.
std::vector<std::string> split(const std::string& line, const std::string& where) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_word) {
                words.push_back(word);
            }
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) {
        reject(where, "a quote left open");
    }
    if (in_word) {
        words.push_back(word);
    }
    if (words.empty()) {
        reject(where, "no program");
    }
    return words;
}

// FORM with each 9 standing for a decimal digit.
bool has_form(std::string_view text, std::string_view form) {
    if (text.size() != form.size()) {
        return false;
    }
    for (std::size_t i = 0; i < form.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (form[i] == '9' ? !digit : text[i] != form[i]) {
            return false;
        }
    }
    return true;
}

// lib.sh's pattern for a row, by hand: GCC 12 warns inside std::regex when
// the sanitizers are on. The date, the time, the zone and the status, each
// followed by one space, then the command line, which may begin with
// blanks.
bool split_row(const std::string& text, std::array<std::string, 5>& fields) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t space = text.find(' ', at);
        if (space == std::string::npos || space == at) {
            return false;
        }
        fields[i] = text.substr(at, space - at);
        at = space + 1;
    }
    fields[4] = text.substr(at);
    return has_form(fields[0], "9999-99-99") && has_form(fields[1], "99:99:99") &&
           has_form(fields[3], std::string(fields[3].size(), '9')) && !fields[4].empty();
}

} // namespace

std::vector<CaseRow> read_case_table(const std::string& path) {
    std::ifstream table(path);
    if (!table) {
        reject(path, "cannot be read");
    }
    std::vector<CaseRow> rows;
    std::string text;
    for (int line = 1; std::getline(table, text); ++line) {
        if (text.empty() || text.front() == '#') {
            continue;
        }
        const std::string where = path + ":" + std::to_string(line);
        std::array<std::string, 5> field;
        if (!split_row(text, field)) {
            reject(where, "not a row: " + text);
        }
        const std::chrono::year_month_day date{
            std::chrono::year{std::stoi(field[0].substr(0, 4))},
            std::chrono::month{static_cast<unsigned>(std::stoi(field[0].substr(5, 2)))},
            std::chrono::day{static_cast<unsigned>(std::stoi(field[0].substr(8, 2)))}};
        if (!date.ok()) {
            reject(where, "no such date: " + text);
        }
        const std::string command_line = unescape(field[4], where);
        rows.push_back({line, date, field[1], field[2], std::stoi(field[3]), command_line,
                        split(command_line, where)});
    }
    if (rows.empty()) {
        reject(path, "no row");
    }
    return rows;
}
