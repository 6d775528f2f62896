@ MSR and MRS: immediate and register forms, the control and flag field
@ masks and their combinations (the x and s fields hold only reserved bits
@ on ARMv4T and are left alone) on the CPSR and an SPSR, and what user mode may change
@ (the flags only: its writes to the control field are ignored). Ends back
@ in SVC mode through a SWI from user mode.
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        @ SPSR field by field (SVC has one)
        mov     r0, #0
        msr     spsr_fsxc, r0
        ldr     r0, =0xF00000FF
        msr     spsr_f, r0
        mrs     r1, spsr
        put     r1
        msr     spsr_c, r0
        mrs     r1, spsr
        put     r1
        msr     spsr_fc, #0x50000000
        mrs     r1, spsr
        put     r1
        msr     spsr_c, #0xD7
        mrs     r1, spsr
        put     r1
        @ CPSR flags by immediate and register; the control field keeps SVC
        msr     cpsr_f, #0x90000000
        mrs     r1, cpsr
        put     r1
        ldr     r0, =0x6000001F          @ flags, and system mode through _fc
        msr     cpsr_fc, r0
        mrs     r1, cpsr
        put     r1
        @ from user mode only the flags change
        msr     cpsr_c, #FW_MODE_USR
        mrs     r1, cpsr
        put     r1
        ldr     r0, =(0x30000000 | FW_MODE_SVC | FW_PSR_I)
        msr     cpsr_fc, r0
        mrs     r1, cpsr
        put     r1
        ldr     r0, =0xC00000D3
        msr     cpsr_fsxc, r0
        mrs     r1, cpsr
        put     r1
        swi     #0x42                   @ back to SVC: the handler returns privileged
        mrs     r1, cpsr
        put     r1
        arm_epilogue
        .ltorg

@ Returns to the instruction after the SWI in SVC mode with IRQ and FIQ
@ masked, instead of to the caller's mode.
        .global swi_handler
swi_handler:
        mrs     r12, spsr
        put     r12
        msr     cpsr_fc, #(FW_MODE_SVC | FW_PSR_I | FW_PSR_F)
        bx      lr
