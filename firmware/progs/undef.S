@ Undefined instructions: an undefined ARM encoding and coprocessor
@ instructions (the ARM7TDMI has no coprocessor to answer them) take the
@ undefined-instruction vector in UND mode with LR_und pointing after the
@ instruction; the handler counts them and skips. A Thumb undefined
@ encoding returns to Thumb state.
#include "firmware/common/fw.inc"

        .arm
        .text
        .equ    kUndefinedArm, 0xE7F000F0   @ permanently undefined space
        .equ    kCdpP3, 0xEE000300          @ CDP p3, 0, c0, c0, c0, 0
        .equ    kMcrP7, 0xEE000710          @ MCR p7, 0, r0, c0, c0, 0
        .equ    kLdcP5, 0xED905500          @ LDC p5, c5, [r0]
        .equ    kUndefinedThumb, 0xDE00     @ Thumb undefined space
        .global main
main:
        arm_prologue
        mov     r4, #0
        .word   kUndefinedArm
        add     r4, r4, #1
        .word   kCdpP3
        add     r4, r4, #1
        .word   kMcrP7
        add     r4, r4, #1
        ldr     r0, =scratch
        .word   kLdcP5
        add     r4, r4, #1
        put     r4
        adr     r0, thumb_bit + 1
        mov     lr, pc
        bx      r0
        put     r4
        ldr     r0, =und_log
        ldmia   r0, {r1-r3}
        put     r1
        put     r2
        put     r3
        arm_epilogue

        .thumb
        .thumb_func
thumb_bit:
        .short  kUndefinedThumb
        adds    r4, r4, #0x10
        bx      lr

        .arm
        .global und_handler
und_handler:
        push    {r0-r2}
        ldr     r0, =und_log
        ldr     r1, [r0]
        add     r1, r1, #1
        str     r1, [r0]
        mrs     r1, cpsr
        str     r1, [r0, #4]
        mrs     r1, spsr
        str     r1, [r0, #8]
        pop     {r0-r2}
        movs    pc, lr                  @ LR_und is already the next instruction
        .ltorg

        .data
        .balign 4
und_log:
        .word   0, 0, 0
scratch:
        .word   0
