@ Debug scenario: the timer interrupts every FW_IRQ_LOOP_PERIOD cycles and
@ the IRQ handler counts in the counter word, while the main program spins
@ forever in SVC mode with IRQ enabled, incrementing r4.
#include "firmware/common/fw.inc"
#include "firmware/known_values.h"

        .arm
        .text
        .global main
main:
        irq_timer_start r0, r1, FW_IRQ_LOOP_PERIOD
        mov     r4, #0
        msr     cpsr_c, #(FW_MODE_SVC | FW_PSR_F)       @ IRQ on
        .global spin
spin:   add     r4, r4, #1
        b       spin
        .ltorg

        .global irq_handler
irq_handler:
        push    {r0, r1}
        irq_ack_and_count FW_COUNTER_ADDR
        pop     {r0, r1}
        subs    pc, lr, #4
        .ltorg
