// The argument list of a DOS program, split from the command tail that DOS
// leaves in the program segment prefix. Plain code, so that the host can
// test it; only the DOS start-up uses it.
#ifndef DAYTEST_DOS_COMMAND_TAIL_HPP
#define DAYTEST_DOS_COMMAND_TAIL_HPP

#include <stdint.h>

// DOS keeps at most 127 bytes of a command tail.
inline constexpr int COMMAND_TAIL_MAX = 127;

// Sized for the worst tail: an argument takes at least one byte and one
// blank to part it from the next, so 127 bytes hold at most 64 arguments;
// none is longer than its source, so their texts and terminating NULs take
// at most 128 bytes.
struct ArgumentList {
    int count;
    const char* vector[1 + (COMMAND_TAIL_MAX + 1) / 2 + 1]; // name, arguments, null
    char text[COMMAND_TAIL_MAX + 1];
};

// Splits the tail text (length bytes, or fewer if a carriage return ends it
// first) after the rules of the Microsoft C run-time, which DOS and Windows
// programs share: blanks and tabs part arguments; double quotes group and
// are dropped, a doubled one inside quotes standing for one quote; 2n
// backslashes before a quote give n and the quote groups, 2n+1 give n and a
// literal quote; other backslashes are plain. The program name comes first.
void split_command_tail(const char* text, uint8_t length, const char* program_name,
                        ArgumentList& list);

#endif
