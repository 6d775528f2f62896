@ Register-specified shifts: only the bottom byte of Rs counts; amounts 0,
@ 1, 31, 32, 33 and 255/256 for every shift type with their carries.
#include "firmware/common/fw.inc"

        .arm
        .text
amounts:
        .word   0, 1, 31, 32, 33, 255, 256, 0xFFFFFF20
        .equ    kAmounts, 8

        .macro  rshift_case type, value, cin
        ldr     r10, =amounts
        mov     r9, #kAmounts
        mov     r8, #0
        ldr     r0, =\value
1:      ldr     r1, [r10], #4
        set_flags ((\cin) << 1)
        movs    r2, r0, \type r1
        mix_with_flags r8, r2, r3
        subs    r9, r9, #1
        bne     1b
        put     r8
        .endm

        .global main
main:
        arm_prologue
        .irp    type, lsl, lsr, asr, ror
        rshift_case \type, 0x80000001, 0
        rshift_case \type, 0x80000001, 1
        rshift_case \type, 0x7FFFFFFE, 1
        .endr

        @ ROR by a multiple of 32: value unchanged, C = bit 31.
        ldr     r0, =0x80000001
        mov     r1, #64
        set_flags 0x0
        movs    r2, r0, ror r1
        put     r2
        put_flags r3
        @ LSL by 32: result 0, C = bit 0.
        mov     r1, #32
        movs    r2, r0, lsl r1
        put     r2
        put_flags r3

        arm_epilogue
        .ltorg
