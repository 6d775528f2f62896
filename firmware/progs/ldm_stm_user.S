@ The S-bit block transfers of privileged modes: STM^ stores the user
@ bank's r8-r14 from FIQ mode, LDM^ without the PC loads the user bank
@ (no writeback), and LDM^ with the PC returns from an exception by
@ restoring the CPSR from the SPSR.
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        mov     r7, sp
        @ give the user bank known r8-r14 from system mode
        msr     cpsr_c, #(FW_MODE_SYS | FW_PSR_I | FW_PSR_F)
        mov     r6, sp
        ldr     r8, =0x0808A0A0
        add     r9, r8, #1
        add     r10, r8, #2
        add     r11, r8, #3
        add     r12, r8, #4
        add     r13, r8, #5
        add     r14, r8, #6
        @ in FIQ mode r8-r14 are banked: STM^ still stores the user ones
        msr     cpsr_c, #(FW_MODE_FIQ | FW_PSR_I | FW_PSR_F)
        ldr     r8, =0x0F0F0000
        mov     r9, r8
        mov     r10, r8
        mov     r11, r8
        mov     r12, r8
        mov     r13, r8
        mov     r14, r8
        ldr     r0, =buffer
        stmia   r0, {r8-r14}^
        @ LDM^ loads the user bank, the FIQ bank keeps its values
        ldr     r1, =reload
        ldmia   r1, {r8-r14}^
        nop                             @ no banked access right after LDM^
        mov     r2, r8
        mov     r3, r14
        ldr     r0, =buffer + 32
        stmia   r0, {r8-r14}^
        msr     cpsr_c, #(FW_MODE_SVC | FW_PSR_I | FW_PSR_F)
        ldr     r11, =result
        stmia   r11!, {r2, r3}
        ldr     r0, =buffer
        ldmia   r0!, {r1-r6, r8}
        stmia   r11!, {r1-r6, r8}
        ldr     r0, =buffer + 32
        ldmia   r0, {r1-r6, r8}
        stmia   r11!, {r1-r6, r8}

        @ LDM with the PC and S: return into a mode given by the SPSR
        ldr     r0, =(0x50000000 | FW_MODE_SYS | FW_PSR_I | FW_PSR_F)
        msr     spsr_fsxc, r0
        ldr     r0, =frame
        adr     r1, landed
        str     r1, [r0, #4]
        ldmia   r0, {r2, pc}^
landed: mrs     r1, cpsr
        put     r1
        put     r2
        mov     r1, r13                 @ the system bank's r13 (set above)
        put     r1
        msr     cpsr_c, #(FW_MODE_SVC | FW_PSR_I | FW_PSR_F)
        @ restore the system stack pointer the startup set
        msr     cpsr_c, #(FW_MODE_SYS | FW_PSR_I | FW_PSR_F)
        ldr     sp, =FW_STACK_SYS
        msr     cpsr_c, #(FW_MODE_SVC | FW_PSR_I | FW_PSR_F)
        mov     sp, r7
        arm_epilogue
        .ltorg

        .data
        .balign 4
reload: .word   0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77
frame:  .word   0x600D, 0

        .bss
        .balign 4
buffer: .space  64
