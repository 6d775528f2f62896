@ Thumb control flow and block transfers: PUSH/POP with LR and PC (format
@ 14), LDMIA/STMIA with writeback (15), every conditional branch under
@ every NZCV combination (16), unconditional branches (18), and the BL pair
@ over a long distance (19), with BL's link value.
#include "firmware/common/fw.inc"

        .thumb
        .text
        .global main
        .thumb_func
main:
        thumb_prologue
        @ format 16 under all sixteen flag settings: a set bit per taken branch
        movs    r4, #0
next:   movs    r5, #0
        .irp    cc, eq, ne, cs, cc, mi, pl, vs, vc, hi, ls, ge, lt, gt, le
        lsls    r0, r4, #0
        bl      tset_flags
        b\cc    1f
        b       2f
1:      adds    r5, r5, #1
2:      movs    r1, #1
        rors    r5, r1
        .endr
        movs    r1, #18
        rors    r5, r1                  @ condition n in bit n
        tput    r5
        adds    r4, r4, #1
        cmp     r4, #16
        blo     next

        @ formats 14 and 15
        ldr     r3, =buffer
        movs    r0, #1
        movs    r1, #2
        movs    r2, #3
        stmia   r3!, {r0-r2}
        ldr     r6, =buffer
        subs    r6, r3, r6
        tput    r6
        subs    r3, #12
        ldmia   r3!, {r4-r6}
        adds    r4, r4, r5
        adds    r4, r4, r6
        tput    r4
        bl      pushpop
        tput    r0
        @ format 19 to a routine far away, and its link value
        bl      far_away
linked: tput    r0
        adr     r1, linked_word
        ldr     r1, [r1]
        subs    r0, r2, r1
        tput    r0
        thumb_epilogue
        .balign 4
linked_word:
        .word   linked + 1              @ BL sets bit 0 of LR in Thumb state
        .ltorg

        .thumb_func
pushpop:
        push    {r4, r5, lr}
        movs    r4, #0x40
        movs    r5, #0x02
        push    {r4, r5}
        movs    r4, #0
        movs    r5, #0
        pop     {r0, r1}
        adds    r0, r0, r1
        pop     {r4, r5, pc}            @ Thumb to Thumb: POP PC is a return

@ Sets NZCV from bits 3:0 of r0 (via ARM: Thumb cannot write the CPSR).
        .balign 4
        .thumb_func
tset_flags:
        bx      pc
        nop
        .arm
        mov     r0, r0, lsl #28
        msr     cpsr_f, r0
        bx      lr

        .thumb
        .section .text.far, "ax", %progbits
        .balign 4
        .space  0x3000                  @ beyond the reach of a single B
        .thumb_func
far_away:
        mov     r2, lr
        movs    r0, #0x77
        bx      lr

        .bss
        .balign 4
buffer: .space  32
