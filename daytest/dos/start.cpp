// Start-up and end of a .COM program. DOS loads the image at offset 100h of
// one segment, with CS, DS, ES and SS all on it and the program segment
// prefix (PSP) below the image, and jumps to its first byte.
#include "command_tail.hpp"
#include "daytest.hpp"
#include "dos.hpp"

// DOS points DS and ES at the PSP already; setting them from CS again costs
// six bytes and leaves nothing to a loader's goodwill. GCC's real-mode code
// addresses the stack through ESP, of which DOS sets only the low half, and
// expects the direction flag clear and static storage zeroed. Then the test
// runs, and its status ends the process.
asm(R"(
    .section .start, "ax"
    .globl _start
_start:
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    movzwl %sp, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    call dos_main
)");

// The command tail in the PSP: its length at 80h, its text from 81h. The
// linker script places these names.
extern "C" const uint8_t dos_command_tail_length;
extern "C" const char dos_command_tail[];

namespace {

ArgumentList arguments;

// DOS keeps the program's path outside this segment; the driver only counts
// the name, so a fixed one does.
const char PROGRAM_NAME[] = "";

} // namespace

extern "C" [[noreturn]] void dos_main() {
    split_command_tail(dos_command_tail, dos_command_tail_length, PROGRAM_NAME, arguments);
    const int status = run_day_test(PROGRAM_FIELD, arguments.count, arguments.vector);
    dos_call(
        {static_cast<uint16_t>(DOS_TERMINATE | (static_cast<unsigned>(status) & 0xFFU)), 0, 0, 0});
    __builtin_unreachable();
}

// GCC may emit calls to these even in freestanding code, for copies and
// clears of records.
extern "C" void* memset(void* destination, int value, decltype(sizeof 0) size) {
    auto* d = static_cast<unsigned char*>(destination);
    while (size-- > 0) {
        *d++ = static_cast<unsigned char>(value);
    }
    return destination;
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the C library's signature
extern "C" void* memcpy(void* destination, const void* source, decltype(sizeof 0) size) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    while (size-- > 0) {
        *d++ = *s++;
    }
    return destination;
}
