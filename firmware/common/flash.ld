/* Programs that live in flash: vectors, code and constants in the flash
 * window at 0x00100000 (right above the 1 MiB RAM), data and bss in RAM, the
 * result block where every program has it (see layout.h). The data is
 * loaded into RAM by the debugger: the startup copies nothing. */
ENTRY(_start)
SECTIONS
{
    .text 0x00100000 : {
        KEEP(*(.vectors))
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
    }
    .data 0x00080000 : { *(.data .data.*) . = ALIGN(4); }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    ASSERT(__bss_end <= 0x000F0000, "data too large for the corpus layout")
    .result 0x000F0000 (NOLOAD) : { KEEP(*(.result)) }
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.comment) }
}
