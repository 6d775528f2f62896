@ Block transfers: STM/LDM in all four addressing modes (IA, IB, DA, DB)
@ with and without writeback, the base as the lowest register of an STM
@ with writeback (the original base is stored), single-register lists, and
@ an LDM that loads the PC as a return.
#include "firmware/common/fw.inc"

        .arm
        .text

@ Stores r0-r3 with mode \am around the middle of the buffer, records the
@ base movement and the four words written on each side of the middle.
        .macro  block_case am, wb
        mov     r4, #0
        mov     r5, #16
2:      str     r4, [r10, r5, lsl #2]   @ clear the window first
        subs    r5, r5, #1
        bpl     2b
        add     r4, r10, #32
        .ifc    \wb, 1
        stm\am  r4!, {r0-r3}
        .else
        stm\am  r4, {r0-r3}
        .endif
        sub     r5, r4, r10
        put     r5
        add     r6, r10, #16
        ldmia   r6, {r5-r9, r12, lr}
        mix     r5, r6
        mix     r5, r7
        mix     r5, r8
        mix     r5, r9
        mix     r5, r12
        mix     r5, lr
        put     r5
        .ifc    \wb, 1
        ldm\am  r4!, {r5-r8}
        .else
        ldm\am  r4, {r5-r8}
        .endif
        sub     r9, r4, r10
        put     r9
        mix     r5, r6
        mix     r5, r7
        mix     r5, r8
        put     r5
        .endm

        .global main
main:
        arm_prologue
        ldr     r10, =buffer
        ldr     r0, =0x11111111
        ldr     r1, =0x22222222
        ldr     r2, =0x33333333
        ldr     r3, =0x44444444
        .irp    am, ia, ib, da, db
        block_case \am, 0
        block_case \am, 1
        .endr

        @ The base as the first register of the list: its original value is
        @ stored, then written back.
        add     r4, r10, #64
        mov     r5, #0x55
        stmia   r4!, {r4, r5}
        sub     r6, r4, r10
        put     r6
        ldr     r6, [r10, #64]
        sub     r6, r6, r10
        put     r6
        @ One register, and the full-descending stack idiom.
        mov     r6, #0x66
        stmdb   r4!, {r6}
        ldmia   r4!, {r7}
        put     r7
        sub     r6, r4, r10
        put     r6
        @ LDM loading the PC returns from a subroutine.
        bl      leaf
        put     r0
        arm_epilogue

leaf:   push    {r4, lr}
        ldr     r0, =0x0BADCAFE
        mov     r4, #0
        pop     {r4, pc}
        .ltorg

        .bss
        .balign 4
buffer: .space  256
