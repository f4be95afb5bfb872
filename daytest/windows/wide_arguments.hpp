// The argument list of a Windows program, from the UTF-16 arguments that
// Windows keeps, as much of it as the core reads, in bytes. No code page takes
// part: ASCII stays itself, and every other character becomes its UTF-8
// form, whose bytes are all 0x80 or above, so that no look-alike can pass
// for a digit, a sign or white space. Plain code, so that the host can test
// it; only the Windows start-up uses it.
#ifndef DAYTEST_WINDOWS_WIDE_ARGUMENTS_HPP
#define DAYTEST_WINDOWS_WIDE_ARGUMENTS_HPP

// A Windows command line holds at most 32767 UTF-16 code units, its
// terminating null included.
inline constexpr int WIDE_COMMAND_LINE_MAX = 32767;

// What the core reads of the list (run_day_test): how many arguments there
// are, and, where there is one after the program's name, that one. Sized
// for the longest: an argument of n code units (at most one fewer than a
// command line holds) becomes at most 3n bytes and a NUL.
struct NarrowArguments {
    int count;
    // The program's name, empty (the core never reads it), then with a
    // count of 2 the argument, and a null; the core reads no other entry.
    const char* vector[3];
    char text[3 * (WIDE_COMMAND_LINE_MAX - 1) + 1];
};

// Takes argc wide strings, each code unit in a wchar_t: their count, and
// with two of them the second, converted. An argument that does not fit,
// which no Windows command line can give, leaves the empty list.
void narrow_arguments(int argc, const wchar_t* const* argv, NarrowArguments& list);

#endif
