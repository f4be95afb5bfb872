/*
 * Splits a DOS command tail into an argument list. The tail is cut at its first carriage return,
 * then each argument is unquoted into the list's text buffer and its start stored in the vector.
 */
#include "command_tail.hpp"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

} // namespace

void split_command_tail(const char* tail, uint8_t length, const char* program_name,
                        ArgumentList& list) {
    int end = length < COMMAND_TAIL_MAX ? length : COMMAND_TAIL_MAX;
    for (int i = 0; i < end; ++i) {
        if (tail[i] == '\r') {
            // Shrinking end also stops this loop, so the first carriage return counts.
            end = i;
        }
    }

    list.count = 0;
    list.vector[list.count++] = program_name;
    char* out = list.text;
    int i = 0;
    for (;;) {
        while (i < end && is_blank(tail[i])) {
            ++i;
        }
        if (i == end) {
            break;
        }
        // Stored before any byte is copied, so a bare "" still gives an empty argument.
        list.vector[list.count++] = out;
        bool quoted = false;
        while (i < end) {
            int backslashes = 0;
            while (i < end && tail[i] == '\\') {
                ++backslashes;
                ++i;
            }
            const bool quote = i < end && tail[i] == '"';
            // Three backslashes before a quote write one, and the odd one left makes the quote
            // literal.
            for (int n = quote ? backslashes / 2 : backslashes; n > 0; --n) {
                *out++ = '\\';
            }
            if (quote) {
                if (backslashes % 2 == 1) {
                    *out++ = '"';
                } else if (quoted && i + 1 < end && tail[i + 1] == '"') {
                    // A doubled quote inside quotes is one literal quote.
                    *out++ = '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
                continue;
            }
            if (i == end || (!quoted && is_blank(tail[i]))) {
                break;
            }
            *out++ = tail[i++];
        }
        *out++ = '\0';
    }
    list.vector[list.count] = nullptr;
}
