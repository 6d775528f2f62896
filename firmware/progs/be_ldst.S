@ Big-endian bus (BIGEND): byte and halfword lanes of loads and stores.
@ Byte 0 of a word is its most significant byte; a halfword at offset 0 is
@ the upper half; the same code on a little-endian bus gives other values.
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        ldr     r10, =buffer
        ldr     r0, =0x11223344
        str     r0, [r10]
        ldrb    r1, [r10]
        put     r1
        ldrb    r1, [r10, #3]
        put     r1
        ldrh    r1, [r10]
        put     r1
        ldrh    r1, [r10, #2]
        put     r1
        ldr     r0, =0x80FF7F01
        str     r0, [r10, #4]
        ldrsb   r1, [r10, #4]
        put     r1
        ldrsh   r1, [r10, #6]
        put     r1
        mov     r0, #0xAB
        strb    r0, [r10, #9]
        ldr     r0, =0xCDEF
        strh    r0, [r10, #10]
        ldr     r1, [r10, #8]
        put     r1
        mov     r0, #0x5C
        add     r2, r10, #2
        swpb    r1, r0, [r2]
        put     r1
        ldr     r1, [r10]
        put     r1
        ldr     r1, word_data           @ a literal assembled big-endian
        put     r1
        ldrb    r1, word_data + 1
        put     r1
        arm_epilogue
word_data:
        .word   0xA1B2C3D4
        .ltorg

        .bss
        .balign 4
buffer: .space  16
