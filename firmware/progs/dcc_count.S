@ Comms channel counterpart for the driver's tests: sends FW_DCC_COUNT
@ numbered words as fast as the debugger takes them, then answers every
@ word the debugger writes with its complement, forever (known_values.h).
#include "firmware/known_values.h"

        .syntax unified
        .arm
        .text
        .global main
main:
        ldr     r4, =FW_DCC_COUNT_BASE
        ldr     r6, =FW_DCC_COUNT
        mov     r5, #0
1:      add     r0, r4, r5
        bl      dcc_put
        add     r5, r5, #1
        cmp     r5, r6
        bne     1b
2:      bl      dcc_get
        mvn     r0, r0
        bl      dcc_put
        b       2b
        .ltorg
