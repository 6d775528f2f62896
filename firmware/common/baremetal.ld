/* Bare-metal images: vectors at 0, code and data above, the result block at
 * a fixed address near the top of the 1 MiB RAM (see layout.h). */
ENTRY(_start)
SECTIONS
{
    .text 0x00000000 : {
        KEEP(*(.vectors))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    }
    .data : { *(.data .data.*) . = ALIGN(4); }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    ASSERT(__bss_end <= 0x000F0000, "program too large for the corpus layout")
    .result 0x000F0000 (NOLOAD) : { KEEP(*(.result)) }
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.comment) }
}
