@ SWP and SWPB: the old memory value comes back, the register value goes
@ out; SWPB touches one byte only; Rd = Rm swaps in place.
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        ldr     r10, =cell
        ldr     r0, =0x12345678
        str     r0, [r10]
        ldr     r1, =0xCAFEF00D
        swp     r2, r1, [r10]
        put     r2
        ldr     r3, [r10]
        put     r3
        mov     r1, #0xA5
        add     r4, r10, #1
        swpb    r2, r1, [r4]
        put     r2
        ldr     r3, [r10]
        put     r3
        ldr     r1, =0x0F0F0F0F
        swp     r1, r1, [r10]
        put     r1
        ldr     r3, [r10]
        put     r3
        arm_epilogue
        .ltorg

        .bss
        .balign 4
cell:   .space  8
