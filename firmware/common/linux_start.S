@ Linux-user startup for the unprivileged programs, run whole under
@ qemu-arm: main() runs in user mode on the stack the loader gives, then the
@ result block is printed as one hexadecimal word per line and the process
@ exits through the EABI system calls.
#include "firmware/common/layout.h"

        .syntax unified
        .arm
        .equ    kSysExit, 1
        .equ    kSysWrite, 4
        .equ    kStdout, 1

        .text
        .global _start, done, counter
_start:
        ldr     r0, =main
        mov     lr, pc
        bx      r0
done:
        ldr     r4, =result
        mov     r5, #FW_RESULT_WORDS
        ldr     r6, =line
next_word:
        ldr     r1, [r4], #4
        mov     r2, #8                  @ eight nibbles, most significant first
        mov     r3, r6
1:      mov     r0, r1, lsr #28
        cmp     r0, #10
        addlo   r0, r0, #'0'
        addhs   r0, r0, #('a' - 10)
        strb    r0, [r3], #1
        mov     r1, r1, lsl #4
        subs    r2, r2, #1
        bne     1b
        mov     r0, #'\n'
        strb    r0, [r3]
        mov     r0, #kStdout
        mov     r1, r6
        mov     r2, #9
        mov     r7, #kSysWrite
        svc     #0
        subs    r5, r5, #1
        bne     next_word
        mov     r0, #0
        mov     r7, #kSysExit
        svc     #0
        b       .
        .ltorg

        .data
counter:
        .word   0

        .bss
        .global result, fault
        .balign 4
result: .space  FW_RESULT_WORDS * 4
fault:  .space  16
line:   .space  12
