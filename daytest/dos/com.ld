/* A DOS .COM image: one flat binary, loaded at offset 100h of its segment,
   entered at its first byte. Linked as ELF, where --gc-sections works, and
   copied out as a flat binary afterwards. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The command tail in the program segment prefix below the image. */
dos_command_tail_length = 0x80;
dos_command_tail = 0x81;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    __image_end = .;

    /* Not in the file: the start-up code zeroes it. */
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }

    /* No unwinding or constructors: the start-up code runs none. */
    .init_array : { *(.init_array* .ctors*) }
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }
}

ASSERT(SIZEOF(.init_array) == 0, "static constructors would never run")
ASSERT(__image_end - 0x100 <= 1024, "a program must fit in 1024 bytes")
