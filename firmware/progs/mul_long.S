@ Long multiplies: UMULL, UMLAL, SMULL, SMLAL with signed and unsigned edge
@ operands, both result halves, and N/Z from the S forms.
#include "firmware/common/fw.inc"

        .arm
        .text
operands:
        .word   0x00000002, 0x00000003
        .word   0xFFFFFFFF, 0xFFFFFFFF
        .word   0x80000000, 0x80000000
        .word   0x7FFFFFFF, 0x80000001
        .word   0x12345678, 0x9ABCDEF0
        .word   0xFFFFFFFF, 0x00000001
        .word   0x00000000, 0xCAFEBABE
        .equ    kOperands, 7

        .global main
main:
        arm_prologue
        ldr     r10, =operands
        mov     r9, #kOperands
1:      ldmia   r10!, {r0, r1}
        umull   r2, r3, r0, r1
        put     r2
        put     r3
        smull   r2, r3, r0, r1
        put     r2
        put     r3
        ldr     r2, =0xF0000001         @ accumulator, low then high
        ldr     r3, =0x0000000F
        umlal   r2, r3, r0, r1
        mix     r2, r3
        put     r2
        ldr     r4, =0xF0000001
        mvn     r5, #0
        smlals  r4, r5, r0, r1
        mrs     r8, cpsr
        and     r8, r8, #0xC0000000
        mix     r4, r5
        orr     r4, r4, r8
        put     r4
        umulls  r4, r5, r1, r0
        mrs     r8, cpsr
        and     r8, r8, #0xC0000000
        put     r8
        subs    r9, r9, #1
        bne     1b
        arm_epilogue
        .ltorg
