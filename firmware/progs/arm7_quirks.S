@ Behaviour of the ARM7TDMI that later cores (and most emulators) do not
@ share:
@  - a store of the PC (STR, STM) puts the instruction's address + 12 on
@    the bus, and r15 as an operand of a register-shifted data-processing
@    instruction reads + 12 because the shift amount takes an extra cycle;
@    each is recorded as a distance from the instruction, next to an
@    ordinary + 8 read for contrast;
@  - a word load from a misaligned address reads the aligned word rotated
@    so that the addressed byte lands in bits 7:0;
@  - a word store to a misaligned address writes the aligned word.
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        ldr     r4, =slot
str_at: str     pc, [r4]
        ldr     r0, [r4]
        adr     r1, str_at
        sub     r0, r0, r1
        put     r0
stm_at: stmia   r4, {r0, pc}
        ldr     r0, [r4, #4]
        adr     r1, stm_at
        sub     r0, r0, r1
        put     r0
        mov     r1, #0
shf_at: add     r2, pc, pc, lsl r1
        adr     r3, shf_at
        sub     r2, r2, r3, lsl #1      @ 2 * (shf_at + 12) - 2 * shf_at
        put     r2
mov_at: mov     r2, pc
        adr     r3, mov_at
        sub     r2, r2, r3
        put     r2

        ldr     r10, =pattern
        ldr     r0, [r10, #1]
        put     r0
        ldr     r0, [r10, #2]
        put     r0
        ldr     r0, [r10, #3]
        put     r0
        ldr     r0, =0xA1B2C3D4
        str     r0, [r10, #6]
        ldr     r0, [r10, #4]
        put     r0
        ldr     r0, [r10, #8]
        put     r0
        arm_epilogue
        .ltorg

        .data
        .balign 4
pattern:
        .word   0x33221100, 0x77665544, 0xBBAA9988

        .bss
        .balign 4
slot:   .space  8
