@ Modes and banked registers: each mode entered through MSR has its own
@ r13/r14 (FIQ also r8-r12) and SPSR, while system mode shares the user
@ bank. Every mode fills its bank with tagged values, then every bank is
@ read back in another order. Work registers are r0-r7 only (never banked);
@ r7 is the result pointer.
#include "firmware/common/fw.inc"

        .arm
        .text

        .macro  enter mode
        msr     cpsr_c, #(\mode | FW_PSR_I | FW_PSR_F)
        .endm

@ r8-r14 of the current mode get \tag + register number; the SPSR (modes
@ that have one) gets the tag's top nibble as flags and user mode.
        .macro  fill_bank tag, spsr=1
        ldr     r8, =(\tag + 8)
        add     r9, r8, #1
        add     r10, r8, #2
        add     r11, r8, #3
        add     r12, r8, #4
        add     r13, r8, #5
        add     r14, r8, #6
        .if     \spsr
        ldr     r0, =((\tag & 0xF0000000) | FW_MODE_USR)
        msr     spsr_fsxc, r0
        .endif
        .endm

@ Appends r8-r14 of the current mode and, with \spsr, its SPSR.
        .macro  read_bank spsr=1
        stmia   r7!, {r8-r14}
        .if     \spsr
        mrs     r0, spsr
        str     r0, [r7], #4
        .endif
        .endm

        .global main
main:
        push    {r4-r12, lr}
        ldr     r7, =result
        mov     r6, sp                  @ the SVC stack and link survive in r5/r6
        mov     r5, lr
        enter   FW_MODE_SYS
        mov     r4, sp
        fill_bank 0x10000000, 0
        enter   FW_MODE_FIQ
        fill_bank 0x20000000
        enter   FW_MODE_IRQ
        fill_bank 0x30000000
        enter   FW_MODE_ABT
        fill_bank 0x40000000
        enter   FW_MODE_UND
        fill_bank 0x50000000
        enter   FW_MODE_SVC
        fill_bank 0x60000000

        enter   FW_MODE_UND
        read_bank
        enter   FW_MODE_FIQ
        read_bank
        enter   FW_MODE_SYS
        read_bank 0
        enter   FW_MODE_SVC
        read_bank
        enter   FW_MODE_ABT
        read_bank
        enter   FW_MODE_IRQ
        read_bank

        @ the CPSR as MRS sees it in each mode
        .irp    mode, FW_MODE_FIQ, FW_MODE_IRQ, FW_MODE_ABT, FW_MODE_UND, FW_MODE_SYS, FW_MODE_SVC
        enter   \mode
        mrs     r0, cpsr
        str     r0, [r7], #4
        .endr
        @ an MSR of the control field alone leaves the flags alone
        msr     cpsr_f, #0xA0000000
        enter   FW_MODE_SVC
        mrs     r0, cpsr
        str     r0, [r7], #4

        enter   FW_MODE_SYS
        mov     sp, r4
        enter   FW_MODE_SVC
        mov     sp, r6
        mov     lr, r5
        pop     {r4-r12, lr}
        bx      lr
        .ltorg
