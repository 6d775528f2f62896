@ IRQ handling with the periodic timer: the main program enables IRQ and
@ waits until the handler has counted FW_IRQ_TIMER_COUNT interrupts. The
@ handler (IRQ mode, LR_irq = interrupted instruction + 4) acknowledges the
@ timer, records the interrupted mode and checks the return address lies in
@ the waiting loop, and returns with SUBS PC, LR, #4 style unstacking.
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
wait:   ldr     r1, [r5]
        cmp     r1, #FW_IRQ_TIMER_COUNT
        blo     wait
wait_end:
        msr     cpsr_c, #(FW_MODE_SVC | FW_PSR_I | FW_PSR_F)
        irq_timer_stop r4, r0
        ldr     r0, [r5]
        put     r0
        ldr     r0, [r4, #IRQ_TIMER_EXPIRED]
        put     r0
        ldr     r0, [r4, #IRQ_TIMER_STATUS]
        put     r0
        ldr     r0, =irq_log
        ldmia   r0, {r1-r3}
        put     r1
        put     r2
        put     r3
        arm_epilogue
        .ltorg

        .global irq_handler
irq_handler:
        sub     lr, lr, #4
        push    {r0-r3, lr}
        irq_ack_and_count irq_count
        ldr     r0, =irq_log
        mrs     r1, spsr                @ the interrupted mode, IRQ enabled
        str     r1, [r0]
        mrs     r1, cpsr
        str     r1, [r0, #4]
        adr     r2, wait                @ count returns that land in the loop
        cmp     lr, r2
        blo     1f
        adr     r2, wait_end
        cmp     lr, r2
        bhs     1f
        ldr     r1, [r0, #8]
        add     r1, r1, #1
        str     r1, [r0, #8]
1:      ldmfd   sp!, {r0-r3, pc}^
        .ltorg

        .data
        .balign 4
irq_count:
        .word   0
irq_log:
        .word   0, 0, 0
