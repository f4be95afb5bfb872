#include "command_tail.hpp"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Where the splitter stands in the tail.
struct Tail {
    const char* text;
    int end;
    int at;
};

void put_backslashes(char*& out, int count) {
    for (; count > 0; --count) {
        *out++ = '\\';
    }
}

// Copies one argument from the tail to out, undoing quotes and escapes, up
// to the blank or the end of the tail that ends it.
void copy_argument(Tail& tail, char*& out) {
    bool quoted = false;
    while (tail.at < tail.end) {
        int backslashes = 0;
        while (tail.at < tail.end && tail.text[tail.at] == '\\') {
            ++backslashes;
            ++tail.at;
        }
        if (tail.at == tail.end || tail.text[tail.at] != '"') {
            put_backslashes(out, backslashes);
            if (tail.at == tail.end || (!quoted && is_blank(tail.text[tail.at]))) {
                return;
            }
            *out++ = tail.text[tail.at++];
            continue;
        }
        put_backslashes(out, backslashes / 2);
        if (backslashes % 2 == 1) {
            *out++ = '"';
        } else if (quoted && tail.at + 1 < tail.end && tail.text[tail.at + 1] == '"') {
            // A doubled quote inside quotes is one literal quote.
            *out++ = '"';
            ++tail.at;
        } else {
            quoted = !quoted;
        }
        ++tail.at;
    }
}

} // namespace

void split_command_tail(const char* text, uint8_t length, const char* program_name,
                        ArgumentList& list) {
    Tail tail{text, length < COMMAND_TAIL_MAX ? length : COMMAND_TAIL_MAX, 0};
    for (int i = 0; i < tail.end; ++i) {
        if (text[i] == '\r') {
            tail.end = i;
        }
    }

    list.count = 0;
    list.vector[list.count++] = program_name;
    char* out = list.text;
    for (;;) {
        while (tail.at < tail.end && is_blank(tail.text[tail.at])) {
            ++tail.at;
        }
        if (tail.at == tail.end) {
            break;
        }
        list.vector[list.count++] = out;
        copy_argument(tail, out);
        *out++ = '\0';
    }
    list.vector[list.count] = nullptr;
}
