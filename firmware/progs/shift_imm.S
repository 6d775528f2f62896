@ Immediate shifts of the barrel shifter: LSL/LSR/ASR/ROR by every amount
@ class, the encodings of LSR #32 and ASR #32 (amount field 0) and RRX,
@ each with the carry it leaves (MOVS), for carry-in 0 and 1.
#include "firmware/common/fw.inc"

        .arm
        .text
values:
        .word   0x80000001, 0x7FFFFFFE, 0xFFFFFFFF, 0x00000000, 0xC3A5965A
        .equ    kValues, 5

        .macro  shift_case shift, cin
        ldr     r10, =values
        mov     r9, #kValues
        mov     r8, #0
1:      ldr     r0, [r10], #4
        set_flags ((\cin) << 1)
        movs    r2, r0, \shift
        mix_with_flags r8, r2, r3
        subs    r9, r9, #1
        bne     1b
        put     r8
        .endm

        .global main
main:
        arm_prologue
        .irp    cin, 0, 1
        shift_case "lsl #0", \cin
        shift_case "lsl #1", \cin
        shift_case "lsl #31", \cin
        shift_case "lsr #1", \cin
        shift_case "lsr #31", \cin
        shift_case "lsr #32", \cin
        shift_case "asr #1", \cin
        shift_case "asr #31", \cin
        shift_case "asr #32", \cin
        shift_case "ror #1", \cin
        shift_case "ror #31", \cin
        shift_case "rrx", \cin
        .endr

        @ A few values stored directly, for the README.
        ldr     r0, =0x80000001
        set_flags 0x2
        movs    r2, r0, rrx
        put     r2
        put_flags r3
        movs    r2, r0, asr #32
        put     r2
        put_flags r3
        movs    r2, r0, lsr #32
        put     r2
        put_flags r3
        @ Arithmetic with a shifted operand: the shifter carry is not the result carry.
        ldr     r1, =0x40000000
        adds    r2, r1, r1, lsl #1
        put     r2
        put_flags r3
        arm_epilogue
        .ltorg
