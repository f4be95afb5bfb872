#include "wide_arguments.hpp"

#include <stdint.h>

namespace {

bool is_high_surrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Where the conversion writes, and where it must stop.
struct Output {
    char* at;
    char* end;
};

bool put(Output& out, uint32_t byte) {
    if (out.at == out.end) {
        return false;
    }
    *out.at++ = static_cast<char>(byte);
    return true;
}

// The UTF-8 form of one code point; a surrogate without its partner is
// written as if it were a code point of its own, which keeps it above 0x7F.
bool put_utf8(Output& out, uint32_t c) {
    if (c < 0x80) {
        return put(out, c);
    }
    if (c < 0x800) {
        return put(out, 0xC0 | (c >> 6)) && put(out, 0x80 | (c & 0x3F));
    }
    if (c < 0x10000) {
        return put(out, 0xE0 | (c >> 12)) && put(out, 0x80 | ((c >> 6) & 0x3F)) &&
               put(out, 0x80 | (c & 0x3F));
    }
    return put(out, 0xF0 | ((c >> 18) & 0x07)) && put(out, 0x80 | ((c >> 12) & 0x3F)) &&
           put(out, 0x80 | ((c >> 6) & 0x3F)) && put(out, 0x80 | (c & 0x3F));
}

// A wchar_t holds one UTF-16 code unit (Windows' is 16 bits wide).
uint32_t code_unit(wchar_t unit) {
    return static_cast<uint16_t>(unit);
}

bool convert(const wchar_t* wide, Output& out) {
    for (const wchar_t* p = wide; *p != 0; ++p) {
        uint32_t c = code_unit(*p);
        if (is_high_surrogate(c) && is_low_surrogate(code_unit(p[1]))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (code_unit(p[1]) - 0xDC00);
            ++p;
        }
        if (!put_utf8(out, c)) {
            return false;
        }
    }
    return put(out, 0);
}

} // namespace

void narrow_arguments(int argc, const wchar_t* const* argv, NarrowArguments& list) {
    Output out{list.text, list.text + sizeof list.text};
    list.count = argc;
    list.vector[0] = "";
    list.vector[1] = nullptr;
    list.vector[2] = nullptr;
    if (argc == 2) {
        if (convert(argv[1], out)) {
            list.vector[1] = list.text;
        } else {
            list.count = 0;
        }
    }
}
