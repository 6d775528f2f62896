@ IRQ interrupting Thumb code: the waiting loop runs in Thumb state; the
@ handler (ARM, IRQ mode) sees SPSR with T set and LR_irq = the next Thumb
@ instruction + 4, and SUBS PC, LR, #4 returns into Thumb state.
#include "firmware/common/fw.inc"
#include "firmware/known_values.h"

        .arm
        .text
        .global main
main:
        arm_prologue
        irq_timer_start r4, r0, FW_IRQ_TIMER_PERIOD
        ldr     r5, =irq_count
        msr     cpsr_c, #(FW_MODE_SVC | FW_PSR_F)       @ IRQ on
        adr     r0, wait + 1
        mov     lr, pc
        bx      r0
        msr     cpsr_c, #(FW_MODE_SVC | FW_PSR_I | FW_PSR_F)
        irq_timer_stop r4, r0
        ldr     r0, [r5]
        put     r0
        ldr     r0, =irq_log
        ldmia   r0, {r1-r3}
        put     r1
        put     r2
        put     r3
        cmp     r6, #0                  @ the Thumb loop ran (how often depends on timing)
        movne   r6, #1
        put     r6
        arm_epilogue
        .ltorg

        .thumb
        .thumb_func
wait:   movs    r6, #0
1:      adds    r6, r6, #1
        ldr     r1, [r5]
        cmp     r1, #FW_IRQ_TIMER_COUNT
        blo     1b
wait_end:
        bx      lr

        .arm
        .global irq_handler
irq_handler:
        push    {r0-r3}
        irq_ack_and_count irq_count
        ldr     r0, =irq_log
        mrs     r1, spsr                @ T set: interrupted in Thumb state
        str     r1, [r0]
        sub     r2, lr, #4              @ the Thumb instruction to resume at
        adr     r3, wait
        cmp     r2, r3
        blo     1f
        adr     r3, wait_end
        cmp     r2, r3
        bhs     1f
        ldr     r1, [r0, #4]            @ count returns inside the loop
        add     r1, r1, #1
        str     r1, [r0, #4]
1:      and     r1, r2, #1              @ Thumb halfword alignment: bit 0 clear
        str     r1, [r0, #8]
        pop     {r0-r3}
        subs    pc, lr, #4
        .ltorg

        .data
        .balign 4
irq_count:
        .word   0
irq_log:
        .word   0, 0, 0
