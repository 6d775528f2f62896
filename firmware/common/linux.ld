/* Linux-user images for qemu-arm: one loadable segment above the low pages
 * the host keeps unmapped; the kernel (qemu) provides the stack. */
ENTRY(_start)
SECTIONS
{
    . = 0x00010000;
    .text : { *(.text .text.*) *(.rodata .rodata.*) . = ALIGN(4); }
    .data : { *(.data .data.*) . = ALIGN(4); }
    .bss : { *(.bss .bss.*) *(COMMON) *(.result) . = ALIGN(4); }
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.comment) }
}
