@ Thumb arithmetic: formats 1 to 5 (shifts by immediate, three-operand
@ add/subtract, 8-bit immediates, the sixteen two-operand ALU operations,
@ high-register ADD/CMP/MOV) over a table of operand pairs, for carry-in 0
@ and 1 where the operation reads the carry. One digest of result and NZCV
@ per operation.
#include "firmware/common/fw.inc"

        .thumb
        .text
        .balign 4
pairs:
        .word   0x00000000, 0x00000000
        .word   0x00000001, 0xFFFFFFFF
        .word   0x7FFFFFFF, 0x00000001
        .word   0x80000000, 0x80000000
        .word   0xFFFFFFFF, 0x00000020
        .word   0x12345678, 0x00000021
        .word   0x80000001, 0x0000001F
        .word   0xC3A5965A, 0x00000100
pairs_end:

@ Sets C to \cin (and Z), using r2.
        .macro  set_carry cin
        .if     \cin
        movs    r2, #1
        lsrs    r2, r2, #1
        .else
        movs    r2, #0
        cmn     r2, r2
        .endif
        .endm

@ Runs the instruction text \insn (result in r2, r2 starting as the first
@ operand) over every pair and appends the digest. \nz keeps only N and Z.
        .macro  tcase insn, cin, nz=0
        mov     r5, r11
        movs    r4, #0
1:      ldmia   r5!, {r0, r1}
        set_carry \cin
        lsls    r2, r0, #0              @ copies r0, C unchanged
        \insn
        bl      tget_flags
        .if     \nz
        lsrs    r6, r6, #30
        lsls    r6, r6, #30
        .endif
        rors    r4, r3
        eors    r4, r2
        rors    r4, r3
        eors    r4, r6
        cmp     r5, r9
        blo     1b
        tput    r4
        .endm

        .global main
        .thumb_func
main:
        thumb_prologue
        mov     r0, r8
        mov     r1, r9
        mov     r2, r10
        mov     r3, r11
        push    {r0-r3}
        ldr     r0, =pairs_end
        mov     r9, r0
        ldr     r0, =pairs
        mov     r11, r0
        movs    r3, #5                  @ digest rotation
        b       2f
        .ltorg                          @ Thumb literal loads reach forward only
2:
        @ format 1
        tcase   "lsls r2, r0, #1", 0
        tcase   "lsls r2, r0, #31", 1
        tcase   "lsrs r2, r0, #1", 0
        tcase   "lsrs r2, r0, #32", 0
        tcase   "asrs r2, r0, #31", 0
        tcase   "asrs r2, r0, #32", 1
        @ format 2
        tcase   "adds r2, r0, r1", 0
        tcase   "subs r2, r0, r1", 0
        tcase   "adds r2, r0, #7", 0
        tcase   "subs r2, r0, #1", 0
        @ format 3
        tcase   "movs r2, #0x80", 1
        tcase   "cmp r2, #1", 0
        tcase   "adds r2, #0xFF", 0
        tcase   "subs r2, #0x80", 0
        @ format 4
        tcase   "ands r2, r1", 1
        tcase   "eors r2, r1", 1
        tcase   "lsls r2, r1", 1
        tcase   "lsrs r2, r1", 1
        tcase   "asrs r2, r1", 0
        tcase   "adcs r2, r1", 0
        tcase   "adcs r2, r1", 1
        tcase   "sbcs r2, r1", 0
        tcase   "sbcs r2, r1", 1
        tcase   "rors r2, r1", 0
        tcase   "tst r2, r1", 1
        tcase   "negs r2, r1", 0
        tcase   "cmp r2, r1", 0
        tcase   "cmn r2, r1", 0
        tcase   "orrs r2, r1", 0
        tcase   "muls r2, r1", 0, 1
        tcase   "bics r2, r1", 1
        tcase   "mvns r2, r1", 1
        @ format 5: high-register operations; only CMP sets flags
        mov     r10, r1
        tcase   "add r2, r10", 1
        tcase   "cmp r2, r10", 0
        tcase   "mov r10, r2", 0
        mov     r2, r10
        tput    r2
        pop     {r0-r3}
        mov     r8, r0
        mov     r9, r1
        mov     r10, r2
        mov     r11, r3
        thumb_epilogue
        .ltorg

        thumb_get_flags_helper
