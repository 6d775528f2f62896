@ One instruction of each kind the CLI's vector catch explains (a data
@ abort, an undefined instruction, a SWI), a store for its watchpoint, and
@ two no-ops for two hardware breakpoints. Each is entered by its label.
        .syntax unified
        .text
        .arm
        .global _start, abort_at, undef_at, swi_at, store_at, store_insn, nop1, nop2, spin
_start:
        ldr     r1, =0x00300000         @ no memory there
abort_at:
        ldr     r2, [r1, #8]
undef_at:
        .word   0xe7f000f0              @ permanently undefined
swi_at:
        swi     0x123456
store_at:
        ldr     r3, =value
        mov     r0, #0x42
store_insn:
        str     r0, [r3]
nop1:
        mov     r0, r0
nop2:
        mov     r0, r0
spin:
        b       spin
        .pool

        .data
        .global value
value:  .word   0
