// The DOS command-tail splitter on arbitrary tails and length bytes: it must
// stay inside its record, give a well-formed argument list whose texts lie
// in the record, and agree with the model on every argument.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "command_tail.hpp"
#include "model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t length = data[0];
    // The PSP always has 127 bytes of tail after the length; give exactly
    // those, so that reading further is a heap overflow.
    auto tail = std::make_unique<char[]>(COMMAND_TAIL_MAX);
    std::memset(tail.get(), '\r', COMMAND_TAIL_MAX);
    std::memcpy(tail.get(), data + 1, size - 1 < COMMAND_TAIL_MAX ? size - 1 : COMMAND_TAIL_MAX);

    auto list = std::make_unique<ArgumentList>();
    split_command_tail(tail.get(), length, "NAME", *list);

    if (list->count < 1 || list->count > 1 + (COMMAND_TAIL_MAX + 1) / 2 ||
        list->vector[list->count] != nullptr || std::strcmp(list->vector[0], "NAME") != 0) {
        std::abort();
    }
    const char* text_end = list->text + sizeof list->text;
    for (int i = 1; i < list->count; ++i) {
        const char* argument = list->vector[i];
        if (argument < list->text || argument >= text_end ||
            std::memchr(argument, '\0', static_cast<std::size_t>(text_end - argument)) == nullptr) {
            std::abort();
        }
    }
    const std::vector<std::string> expected = model_split(tail.get(), length);
    if (static_cast<std::size_t>(list->count) != expected.size() + 1) {
        std::abort();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != list->vector[i + 1]) {
            std::abort();
        }
    }
    return 0;
}
