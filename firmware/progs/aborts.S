@ Aborts: loads and stores to an address no memory answers take the data
@ abort vector in ABT mode with LR_abt = the instruction + 8; the ARM7TDMI
@ writes the base of a writeback form back all the same (its "base updated"
@ abort model; later cores restore it); a branch to such an address
@ takes the prefetch abort vector with LR_abt = that address + 4. The
@ handlers record what they saw and resume after the faulting instruction
@ (data) or at a recovery point (prefetch).
#include "firmware/common/fw.inc"

        .arm
        .text
        .equ    kNoMemory, 0x20000000   @ outside RAM and every device

        .global main
main:
        arm_prologue
        ldr     r4, =kNoMemory
        mov     r5, r4
ld_at:  ldr     r0, [r5], #4            @ post-index writeback, aborts
        sub     r1, r5, r4
        put     r1                      @ base updated: 4
        mov     r0, #0x11
st_at:  str     r0, [r5, #8]!           @ pre-index writeback, aborts
        sub     r1, r5, r4
        put     r1                      @ base updated: 4 + 8
        ldrb    r0, [r4, #3]
        mov     r0, #0x22
        swp     r1, r0, [r4]
        ldr     r0, =abort_log
        ldmia   r0, {r1-r3}
        put     r1                      @ data aborts taken
        put     r2                      @ last LR_abt - 8 - ld_at
        put     r3                      @ SPSR_abt of the last one
        adr     lr, resume
        bx      r4                      @ prefetch abort at kNoMemory
resume: ldr     r0, =abort_log
        ldr     r1, [r0, #12]
        put     r1                      @ prefetch LR_abt - 4 - kNoMemory
        ldr     r1, [r0, #16]
        put     r1                      @ prefetch aborts taken
        arm_epilogue
        .ltorg

        .global dabt_handler
dabt_handler:
        push    {r0-r2}
        ldr     r0, =abort_log
        ldr     r1, [r0]
        add     r1, r1, #1
        str     r1, [r0]
        sub     r1, lr, #8
        adr     r2, ld_at
        sub     r1, r1, r2
        str     r1, [r0, #4]
        mrs     r1, spsr
        str     r1, [r0, #8]
        pop     {r0-r2}
        subs    pc, lr, #4              @ skip the faulting instruction

        .global pabt_handler
pabt_handler:
        ldr     r0, =abort_log
        sub     r1, lr, #4
        sub     r1, r1, #kNoMemory
        str     r1, [r0, #12]
        ldr     r1, [r0, #16]
        add     r1, r1, #1
        str     r1, [r0, #16]
        mrs     r1, spsr
        msr     cpsr_c, r1              @ back to the caller's mode, LR there
        bx      lr
        .ltorg

        .data
        .balign 4
abort_log:
        .word   0, 0, 0, 0, 0
