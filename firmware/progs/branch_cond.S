@ Condition codes: every condition of B and BL evaluated under all sixteen
@ NZCV combinations. Each combination appends a word with one bit per
@ condition that took its branch (bit n for condition n), BL's link value
@ checked for the instruction after it.
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        mov     r8, #0
        mov     r10, #0
next:   mov     r9, #0
        mov     r0, r8, lsl #28
        .irp    cc, eq, ne, cs, cc, mi, pl, vs, vc, hi, ls, ge, lt, gt, le, al
        msr     cpsr_f, r0
        b\cc    1f
        b       2f
1:      add     r9, r9, #1
2:      mov     r9, r9, ror #1
        .endr
        mov     r9, r9, ror #17         @ condition n now sits in bit n
        @ a conditional BL: its link value is the next instruction
        msr     cpsr_f, r0
        mov     lr, #0
        blmi    link_probe
        put     r9
        add     r8, r8, #1
        cmp     r8, #16
        blo     next
        put     r10
        arm_epilogue

link_probe:
        adr     r1, next                @ the BL sits at a fixed distance after next
        sub     r10, lr, r1
        orr     r9, r9, #0x80000000
        bx      lr
        .ltorg
