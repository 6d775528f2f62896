@ Debug scenario in Thumb state: r0-r14 get known values (see
@ known_values.h), then the core spins forever in system mode, Thumb state,
@ incrementing r7 (by r8, which leaves the flags alone) and storing it to
@ the counter word through r6.
#include "firmware/common/fw.inc"
#include "firmware/known_values.h"

        .arm
        .text
        .global main
main:
        msr     cpsr_c, #(FW_MODE_SYS | FW_PSR_I | FW_PSR_F)
        ldr     r13, =FW_REGS_THUMB_VALUE(13)
        ldr     r14, =FW_REGS_THUMB_VALUE(14)
        ldr     r12, =FW_REGS_THUMB_VALUE(12)
        ldr     r11, =FW_REGS_THUMB_VALUE(11)
        ldr     r10, =FW_REGS_THUMB_VALUE(10)
        ldr     r9, =FW_REGS_THUMB_VALUE(9)
        mov     r8, #FW_REGS_THUMB_INCREMENT
        ldr     r0, =FW_REGS_THUMB_VALUE(0)
        ldr     r1, =FW_REGS_THUMB_VALUE(1)
        ldr     r2, =FW_REGS_THUMB_VALUE(2)
        ldr     r3, =FW_REGS_THUMB_VALUE(3)
        ldr     r4, =FW_REGS_THUMB_VALUE(4)
        ldr     r5, =FW_REGS_THUMB_VALUE(5)
        ldr     r6, =FW_COUNTER_ADDR
        msr     cpsr_f, #(FW_REGS_THUMB_CPSR & FW_PSR_FLAGS)
        adr     r12, entry + 1
        bx      r12
        .ltorg

        .thumb
        .thumb_func
entry:  ldr     r7, =FW_REGS_THUMB_VALUE(12)
        mov     r12, r7
        movs    r7, #0                  @ sets Z; C stays from ARM state: the loop's flags
        .global spin
spin:   add     r7, r8
        str     r7, [r6]
        b       spin
        .ltorg
