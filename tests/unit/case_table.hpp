// The rows of a case table of tests/e2e (cases.txt and the tables in its
// form), read as lib.sh's read_cases and split_line read them, so that a
// test in C++ runs the very rows the programs run on every platform.
#ifndef TESTS_UNIT_CASE_TABLE_HPP
#define TESTS_UNIT_CASE_TABLE_HPP

#include <chrono>
#include <string>
#include <vector>

struct CaseRow {
    int line; // in the table, for a report to point at
    std::chrono::year_month_day date;
    std::string time; // HH:MM:SS, local
    std::string zone;
    int status;
    std::string command_line;       // with its escapes made bytes
    std::vector<std::string> words; // the program's name, then its arguments
};

// Every row of the table at PATH. Throws std::runtime_error, naming the
// line, on a table that cannot be read or has no row, and on a line that is
// neither a row, a comment nor empty: a table read in part would pass for a
// table that passes.
std::vector<CaseRow> read_case_table(const std::string& path);

#endif
