// Start-up and end of a .COM program. DOS loads the image at offset 100h of
// one segment, with CS, DS, ES and SS all on it and the program segment
// prefix (PSP) below the image, and jumps to its first byte.
#include "command_tail.hpp"
#include "daytest.hpp"
#include "dos.hpp"

// GCC's real-mode code needs a 386: its 32-bit operand and address prefixes
// (66h, 67h) and its 0Fh opcodes are other instructions to the CPUs before
// it (on an 8086, 66h is a jump), and the program would run astray there.
// So the image opens with 8086 code alone, which on an older CPU ends the
// run with errorlevel 0, what a batch file reads as "not that day", after
// one line that says why. It is assembled as .code16, where .code16gcc
// would make PUSHF and POPF 32-bit, and gives GCC's mode back after it.
//
// FLAGS tells the CPUs apart. Its bits 12 to 15 cannot be cleared on the
// 8086, 8088, 80186 and 80188, nor set on the 80286 in real mode; the 386
// keeps IOPL and NT there (bits 12 to 14; in virtual 8086 mode NT at
// least). FLAGS goes back as it came before the last test, so that no
// trial value of IOPL or NT stays.
//
// The line goes to handle 2, standard error, through the DOS 2 handle call:
// COMMAND.COM gives that handle the console and has no way to redirect it,
// so the line reaches the screen even from a batch file that sends
// standard output elsewhere, where function 09h would follow it.
asm(R"(
    .section .start, "ax"
    .globl _start
    .code16
_start:
    pushf
    popw %ax
    movw %ax, %cx
    andw $0x0FFF, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je before_386
    movw %cx, %ax
    orw $0xF000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    pushw %cx
    popf
    testw $0xF000, %ax
    jnz start_386
before_386:
    pushw %cs
    popw %ds
    movb $0x40, %ah
    movw $2, %bx
    movw $start_386 - needs_386, %cx
    movw $needs_386, %dx
    int $0x21
    movw $0x4C00, %ax
    int $0x21
needs_386:
    .ascii "This program needs a 386 or later.\r\n"
start_386:
    .code16gcc
)"
    // DOS points DS and ES at the PSP already; setting them from CS again
    // costs six bytes and leaves nothing to a loader's goodwill. GCC's
    // real-mode code addresses the stack through ESP, of which DOS sets only
    // the low half, and expects the direction flag clear and static storage
    // zeroed. Then the test runs, and its status ends the process.
    R"(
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
