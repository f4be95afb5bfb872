// The one way into DOS: INT 21h with the registers the call reads, giving
// back the registers it may write. Every DOS service goes through here.
#ifndef DAYTEST_DOS_DOS_HPP
#define DAYTEST_DOS_DOS_HPP

#include <stdint.h>

struct DosRegisters {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
};

inline DosRegisters dos_call(DosRegisters r) {
    asm volatile("int $0x21" : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx) : : "cc", "memory");
    return r;
}

inline constexpr uint16_t DOS_GET_DATE = 0x2A00;  // AH=2Ah
inline constexpr uint16_t DOS_TERMINATE = 0x4C00; // AH=4Ch, AL=status

#endif
