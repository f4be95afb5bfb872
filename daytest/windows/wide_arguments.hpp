// The argument list of a Windows program, from the UTF-16 arguments that
// Windows keeps, as the byte strings the core reads. No code page takes
// part: ASCII stays itself, and every other character becomes its UTF-8
// form, whose bytes are all 0x80 or above, so that no look-alike can pass
// for a digit, a sign or white space. Plain code, so that the host can test
// it; only the Windows start-up uses it.
#ifndef DAYTEST_WINDOWS_WIDE_ARGUMENTS_HPP
#define DAYTEST_WINDOWS_WIDE_ARGUMENTS_HPP

// A Windows command line holds at most 32767 UTF-16 code units, its
// terminating null included.
inline constexpr int WIDE_COMMAND_LINE_MAX = 32767;

// Sized for the worst command line: an argument takes at least one code
// unit and one blank to part it from the next, so there are at most 16384;
// an argument of n code units, which with its blank or closing null took
// n + 1 of them, becomes at most 3n bytes and a NUL.
struct NarrowArguments {
    int count;
    const char* vector[WIDE_COMMAND_LINE_MAX / 2 + 2]; // arguments, null
    char text[3 * (WIDE_COMMAND_LINE_MAX + 1)];
};

// Converts argc wide strings, each code unit in a wchar_t. A list that does
// not fit, which no Windows command line can give, becomes the empty list.
void narrow_arguments(int argc, const wchar_t* const* argv, NarrowArguments& list);

#endif
