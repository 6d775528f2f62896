@ SWI from ARM state: the handler runs in SVC mode with IRQ masked, LR_svc
@ is the instruction after the SWI, SPSR_svc the caller's CPSR; it reads
@ the comment field from the instruction and returns a value, restoring the
@ caller's mode and flags with MOVS PC, LR. Called from user and from
@ system mode.
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        mov     r0, #5
        swi     #0x000010               @ r0 = r0 + 0x10 (comment field)
        put     r0
        msr     cpsr_c, #(FW_MODE_SYS | FW_PSR_I | FW_PSR_F)
        msr     cpsr_f, #0x30000000
        mov     r0, #1
        swi     #0xABCDEF
        put_flags r1
        put     r0
        msr     cpsr_c, #FW_MODE_USR    @ user mode, interrupts enabled
        mov     r0, #2
swi_at: swi     #0x000100
        mrs     r1, cpsr
        put     r1
        put     r0
        swi     #0                      @ comment 0: return in SVC mode
        mrs     r1, cpsr
        put     r1
        ldr     r0, =handler_log
        ldmia   r0, {r1-r3}
        put     r1
        put     r2
        put     r3
        arm_epilogue
        .ltorg

        .global swi_handler
swi_handler:
        push    {r1-r3}
        ldr     r1, [lr, #-4]           @ the SWI instruction
        bic     r1, r1, #0xFF000000
        cmp     r1, #0
        beq     to_svc
        add     r0, r0, r1
        ldr     r2, =handler_log        @ what the handler saw
        mrs     r3, cpsr
        str     r3, [r2], #4
        mrs     r3, spsr
        str     r3, [r2], #4
        adr     r3, swi_at + 4
        sub     r3, lr, r3
        str     r3, [r2], #4
        pop     {r1-r3}
        movs    pc, lr
to_svc: pop     {r1-r3}
        msr     cpsr_fc, #(FW_MODE_SVC | FW_PSR_I | FW_PSR_F)
        bx      lr
        .ltorg

        .data
        .balign 4
handler_log:
        .word   0, 0, 0, 0
