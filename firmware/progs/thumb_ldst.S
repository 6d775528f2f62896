@ Thumb loads and stores: formats 6 to 13 (PC-relative load, register
@ offset word/byte, register offset halfword and sign-extending, immediate
@ offset word/byte, immediate halfword, SP-relative, ADD to PC/SP, SP
@ adjust). Built for both byte orders: the pattern is stored as words, so
@ byte and halfword loads show the bus's lane order.
#include "firmware/common/fw.inc"

        .thumb
        .text
        .global main
        .thumb_func
main:
        thumb_prologue
        ldr     r5, =buffer
        ldr     r0, pattern             @ format 6
        tput    r0
        ldr     r0, pattern + 4
        tput    r0
        ldr     r0, pattern + 8
        str     r0, [r5]                @ seed the buffer from the pattern
        ldr     r0, pattern + 12
        str     r0, [r5, #4]
        ldr     r0, pattern
        str     r0, [r5, #8]

        movs    r1, #4                  @ format 7
        ldr     r0, [r5, r1]
        tput    r0
        movs    r1, #5
        ldrb    r0, [r5, r1]
        tput    r0
        movs    r1, #2                  @ format 8
        ldrh    r0, [r5, r1]
        tput    r0
        ldrsh   r0, [r5, r1]
        tput    r0
        movs    r1, #7
        ldrsb   r0, [r5, r1]
        tput    r0
        movs    r1, #3
        ldrsb   r0, [r5, r1]
        tput    r0
        ldr     r0, [r5, #8]            @ format 9
        tput    r0
        ldrb    r0, [r5, #9]
        tput    r0
        ldrh    r0, [r5, #6]            @ format 10
        tput    r0
        ldrh    r0, [r5, #0]
        tput    r0

        ldr     r0, =0xDEADBEEF         @ stores of each width
        movs    r1, #12
        str     r0, [r5, r1]
        movs    r1, #17
        strb    r0, [r5, r1]
        movs    r1, #22
        strh    r0, [r5, r1]
        strb    r0, [r5, #18]
        strh    r0, [r5, #24]
        str     r0, [r5, #28]
        ldr     r0, [r5, #12]
        tput    r0
        ldr     r0, [r5, #16]
        tput    r0
        ldr     r0, [r5, #20]
        tput    r0
        ldr     r0, [r5, #24]
        tput    r0

        sub     sp, #16                 @ formats 11 and 13
        movs    r0, #0x5A
        str     r0, [sp, #4]
        ldr     r1, =0x12345678
        str     r1, [sp, #12]
        ldr     r0, [sp, #4]
        tput    r0
        ldr     r0, [sp, #12]
        tput    r0
        add     r2, sp, #8              @ format 12, SP form
        mov     r3, sp
        subs    r2, r2, r3
        tput    r2
        add     sp, #16
        adr     r2, pattern             @ format 12, PC form: word-aligned PC
        ldr     r3, =pattern
        subs    r2, r2, r3
        tput    r2
        thumb_epilogue

        .balign 4
pattern:
        .word   0x80FF7F01, 0x11223344, 0xF0E1D2C3, 0x8899AABB
        .ltorg

        .bss
        .balign 4
buffer: .space  64
