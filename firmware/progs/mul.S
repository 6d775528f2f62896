@ MUL and MLA over operands that exercise the early-termination classes of
@ the multiplier (small, negative, large Rs), with MULS/MLAS setting N and Z.
@ The carry a multiply leaves is meaningless on ARMv4, so only N and Z are
@ recorded.
#include "firmware/common/fw.inc"

        .arm
        .text
operands:
        .word   0x00000003, 0x00000005
        .word   0xFFFFFFFF, 0x00000007
        .word   0x00012345, 0x00FF00FF
        .word   0x7FFFFFFF, 0x7FFFFFFF
        .word   0x80000000, 0x00000002
        .word   0xDEADBEEF, 0xFEEDF00D
        .word   0x00000000, 0x12345678
        .equ    kOperands, 7

        .global main
main:
        arm_prologue
        ldr     r10, =operands
        mov     r9, #kOperands
        ldr     r6, =0x01020304         @ accumulator for MLA
1:      ldmia   r10!, {r0, r1}
        mul     r2, r0, r1
        put     r2
        mla     r3, r0, r1, r6
        put     r3
        muls    r4, r1, r0
        mrs     r5, cpsr
        and     r5, r5, #0xC0000000     @ N and Z only
        put     r5
        mlas    r4, r1, r0, r2
        mrs     r5, cpsr
        and     r5, r5, #0xC0000000
        orr     r5, r5, r4, lsr #4
        put     r5
        subs    r9, r9, #1
        bne     1b
        arm_epilogue
        .ltorg
