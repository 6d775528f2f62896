@ SWI from Thumb state: the handler runs in ARM state, LR_svc is the next
@ Thumb instruction (its address, bit 0 clear), SPSR_svc has T set, the
@ comment byte is read from the halfword at LR - 2, and MOVS PC, LR returns
@ to Thumb.
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        adr     r0, thumb_part + 1
        mov     lr, pc
        bx      r0
        put     r0
        ldr     r0, =swi_log
        ldmia   r0, {r1-r3}
        put     r1
        put     r2
        put     r3
        arm_epilogue

        .thumb
        .thumb_func
thumb_part:
        push    {lr}                    @ the SWI reuses LR_svc, main's mode
        movs    r0, #3
swi_at: swi     #0x21
        adds    r0, r0, #1
        pop     {r1}
        bx      r1

        .arm
        .global swi_handler
swi_handler:
        push    {r1-r3}
        ldrh    r1, [lr, #-2]           @ the Thumb SWI instruction
        and     r1, r1, #0xFF
        add     r0, r0, r1, lsl #4
        ldr     r2, =swi_log
        mrs     r3, spsr
        str     r3, [r2]
        adr     r3, swi_at
        sub     r3, lr, r3
        str     r3, [r2, #4]
        mrs     r3, cpsr
        str     r3, [r2, #8]
        pop     {r1-r3}
        movs    pc, lr
        .ltorg

        .data
        .balign 4
swi_log:
        .word   0, 0, 0
