@ Data processing: every opcode over a table of operand pairs chosen to hit
@ zero, sign, carry and overflow edges. One digest of results and NZCV per
@ opcode (and per carry-in for the carry-using ones), then a few direct
@ values for the rotated-immediate carry rule.
#include "firmware/common/fw.inc"

        .arm
        .text
pairs:
        .word   0x00000000, 0x00000000
        .word   0x00000001, 0xFFFFFFFF
        .word   0x7FFFFFFF, 0x00000001
        .word   0x80000000, 0x80000000
        .word   0xFFFFFFFF, 0xFFFFFFFF
        .word   0x12345678, 0x9ABCDEF0
        .word   0x80000000, 0x00000001
        .word   0x00000005, 0x00000007
        .equ    kPairs, 8

@ Runs "\op" over every pair with carry-in \cin and appends the digest.
        .macro  alu_case op, cin, compare=0
        ldr     r10, =pairs
        mov     r9, #kPairs
        mov     r8, #0
1:      ldmia   r10!, {r0, r1}
        mov     r2, #0
        set_flags ((\cin) << 1)
        .if     \compare
        \op     r0, r1
        .else
        \op     r2, r0, r1
        .endif
        mix_with_flags r8, r2, r3
        subs    r9, r9, #1
        bne     1b
        put     r8
        .endm

        .global main
main:
        arm_prologue
        alu_case adds, 0
        alu_case adcs, 0
        alu_case adcs, 1
        alu_case subs, 0
        alu_case sbcs, 0
        alu_case sbcs, 1
        alu_case rsbs, 0
        alu_case rscs, 0
        alu_case rscs, 1
        alu_case ands, 1
        alu_case orrs, 0
        alu_case eors, 1
        alu_case bics, 0
        alu_case add, 1
        alu_case sub, 0
        alu_case cmp, 0, 1
        alu_case cmn, 0, 1
        alu_case tst, 1, 1
        alu_case teq, 0, 1

        @ MVN and MOV with a shifted register operand keep C from the shifter.
        ldr     r10, =pairs
        mov     r9, #kPairs
        mov     r8, #0
2:      ldmia   r10!, {r0, r1}
        set_flags 0x2
        mvns    r2, r0
        mix_with_flags r8, r2, r3
        movs    r2, r1, lsl #1
        mix_with_flags r8, r2, r3
        subs    r9, r9, #1
        bne     2b
        put     r8

        @ A rotated immediate sets C to its bit 31; an unrotated one keeps C.
        set_flags 0x0
        movs    r2, #0x80000000
        put_flags r3
        set_flags 0x2
        movs    r2, #0xFF
        put_flags r3
        set_flags 0x0
        ands    r2, r0, #0xF0000003
        put     r2
        put_flags r3
        mov     r0, #0x7F000000
        adds    r2, r0, #0x01000000
        put     r2
        put_flags r3
        arm_epilogue
        .ltorg
