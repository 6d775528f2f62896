@ Halfword and signed transfers: LDRH, STRH, LDRSB, LDRSH with immediate and
@ register offsets, up and down, pre-indexed with writeback and
@ post-indexed. Base movement is recorded as a distance.
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        ldr     r10, =buffer
        ldr     r0, =0x80FF7F01
        ldr     r1, =0xFEDC1234
        stmia   r10, {r0, r1}
        ldrh    r0, [r10]
        put     r0
        ldrh    r0, [r10, #2]
        put     r0
        ldrsh   r0, [r10, #2]
        put     r0
        ldrsh   r0, [r10, #4]
        put     r0
        ldrsb   r0, [r10, #1]
        put     r0
        ldrsb   r0, [r10, #3]
        put     r0
        ldrsb   r0, [r10]
        put     r0
        mov     r1, #6
        ldrsh   r0, [r10, r1]
        put     r0
        add     r4, r10, #8
        ldrh    r0, [r4, #-6]!
        put     r0
        sub     r2, r4, r10
        put     r2
        mov     r1, #2
        ldrsb   r0, [r4], r1
        put     r0
        sub     r2, r4, r10
        put     r2
        ldrsh   r0, [r4, -r1]!
        put     r0
        sub     r2, r4, r10
        put     r2
        ldrh    r0, [r4], #4
        put     r0
        sub     r2, r4, r10
        put     r2

        @ Halfword stores take the low half of the register.
        ldr     r0, =0xCAFEBABE
        add     r4, r10, #16
        strh    r0, [r4]
        strh    r0, [r4, #6]!
        sub     r2, r4, r10
        put     r2
        mov     r1, #0x12
        orr     r1, r1, #0x3400
        strh    r1, [r4], #-2
        sub     r2, r4, r10
        put     r2
        mov     r3, #4
        strh    r1, [r4, r3]
        strh    r0, [r4, -r3]!
        sub     r2, r4, r10
        put     r2
        add     r4, r10, #8
        ldmia   r4, {r0-r3, r5, r6}
        put     r0
        put     r1
        put     r2
        put     r3
        put     r5
        put     r6
        arm_epilogue
        .ltorg

        .bss
        .balign 4
buffer: .space  64
