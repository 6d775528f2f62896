@ Debug scenario: every register of every mode gets a known distinct value
@ (see known_values.h), then the core spins forever in system mode (user
@ mode with REGS_SPIN_IN_USER) incrementing r12 and storing it to the
@ counter word, so a debugger that stops it anywhere finds the known values
@ (r12 aside).
#include "firmware/common/fw.inc"
#include "firmware/known_values.h"

        .arm
        .text
        .macro  enter mode
        msr     cpsr_c, #(\mode | FW_PSR_I | FW_PSR_F)
        .endm

        .global main
main:
        enter   FW_MODE_FIQ
        ldr     r8, =FW_REGS_ARM_VALUE(FW_BANK_FIQ, 8)
        ldr     r9, =FW_REGS_ARM_VALUE(FW_BANK_FIQ, 9)
        ldr     r10, =FW_REGS_ARM_VALUE(FW_BANK_FIQ, 10)
        ldr     r11, =FW_REGS_ARM_VALUE(FW_BANK_FIQ, 11)
        ldr     r12, =FW_REGS_ARM_VALUE(FW_BANK_FIQ, 12)
        ldr     r13, =FW_REGS_ARM_VALUE(FW_BANK_FIQ, 13)
        ldr     r14, =FW_REGS_ARM_VALUE(FW_BANK_FIQ, 14)
        ldr     r0, =FW_REGS_ARM_SPSR_FIQ
        msr     spsr_fsxc, r0
        enter   FW_MODE_IRQ
        ldr     r13, =FW_REGS_ARM_VALUE(FW_BANK_IRQ, 13)
        ldr     r14, =FW_REGS_ARM_VALUE(FW_BANK_IRQ, 14)
        ldr     r0, =FW_REGS_ARM_SPSR_IRQ
        msr     spsr_fsxc, r0
        enter   FW_MODE_SVC
        ldr     r13, =FW_REGS_ARM_VALUE(FW_BANK_SVC, 13)
        ldr     r14, =FW_REGS_ARM_VALUE(FW_BANK_SVC, 14)
        ldr     r0, =FW_REGS_ARM_SPSR_SVC
        msr     spsr_fsxc, r0
        enter   FW_MODE_ABT
        ldr     r13, =FW_REGS_ARM_VALUE(FW_BANK_ABT, 13)
        ldr     r14, =FW_REGS_ARM_VALUE(FW_BANK_ABT, 14)
        ldr     r0, =FW_REGS_ARM_SPSR_ABT
        msr     spsr_fsxc, r0
        enter   FW_MODE_UND
        ldr     r13, =FW_REGS_ARM_VALUE(FW_BANK_UND, 13)
        ldr     r14, =FW_REGS_ARM_VALUE(FW_BANK_UND, 14)
        ldr     r0, =FW_REGS_ARM_SPSR_UND
        msr     spsr_fsxc, r0
        enter   FW_MODE_SYS
        ldr     r13, =FW_REGS_ARM_VALUE(FW_BANK_USR, 13)
        ldr     r14, =FW_REGS_ARM_VALUE(FW_BANK_USR, 14)
        ldr     r0, =FW_REGS_ARM_VALUE(FW_BANK_USR, 0)
        ldr     r1, =FW_REGS_ARM_VALUE(FW_BANK_USR, 1)
        ldr     r2, =FW_REGS_ARM_VALUE(FW_BANK_USR, 2)
        ldr     r3, =FW_REGS_ARM_VALUE(FW_BANK_USR, 3)
        ldr     r4, =FW_REGS_ARM_VALUE(FW_BANK_USR, 4)
        ldr     r5, =FW_REGS_ARM_VALUE(FW_BANK_USR, 5)
        ldr     r6, =FW_REGS_ARM_VALUE(FW_BANK_USR, 6)
        ldr     r7, =FW_REGS_ARM_VALUE(FW_BANK_USR, 7)
        ldr     r8, =FW_REGS_ARM_VALUE(FW_BANK_USR, 8)
        ldr     r9, =FW_REGS_ARM_VALUE(FW_BANK_USR, 9)
        ldr     r10, =FW_REGS_ARM_VALUE(FW_BANK_USR, 10)
        ldr     r11, =FW_COUNTER_ADDR
        mov     r12, #0
#ifdef REGS_SPIN_IN_USER
        @ user mode shares the system mode's registers; from here on the
        @ program cannot leave it (only a debugger can)
        msr     cpsr_c, #(FW_REGS_USER_CPSR & 0xFF)
#endif
        msr     cpsr_f, #(FW_REGS_ARM_CPSR & FW_PSR_FLAGS)
        .global spin
spin:   add     r12, r12, #1
        str     r12, [r11]
        b       spin
        .ltorg
