@ Leaves known values in the registers of every mode, then spins in svc.
    .syntax unified
    .arm
    .org 0
start:
    msr cpsr_c, #0xD1          @ fiq
    ldr r8, =0xF1F10008
    ldr r9, =0xF1F10009
    ldr r10, =0xF1F1000A
    ldr r11, =0xF1F1000B
    ldr r12, =0xF1F1000C
    ldr r13, =0xF1F1000D
    ldr r14, =0xF1F1000E
    ldr r0, =0x20000011
    msr spsr_fsxc, r0
    msr cpsr_c, #0xD2          @ irq
    ldr r13, =0xF2F2000D
    ldr r14, =0xF2F2000E
    ldr r0, =0x40000012
    msr spsr_fsxc, r0
    msr cpsr_c, #0xD7          @ abt
    ldr r13, =0xF7F7000D
    ldr r14, =0xF7F7000E
    ldr r0, =0x80000017
    msr spsr_fsxc, r0
    msr cpsr_c, #0xDB          @ und
    ldr r13, =0xFBFB000D
    ldr r14, =0xFBFB000E
    ldr r0, =0x1000001B
    msr spsr_fsxc, r0
    msr cpsr_c, #0xDF          @ sys: the user bank
    ldr r8, =0x10100008
    ldr r9, =0x10100009
    ldr r10, =0x1010000A
    ldr r11, =0x1010000B
    ldr r12, =0x1010000C
    ldr r13, =0x1010000D
    ldr r14, =0x1010000E
    msr cpsr_c, #0xD3          @ svc
    ldr r13, =0xF3F3000D
    ldr r14, =0xF3F3000E
    ldr r0, =0x30000013
    msr spsr_fsxc, r0
    ldr r0, =0xA0A00000
    ldr r1, =0xA0A00001
    ldr r2, =0xA0A00002
    ldr r3, =0xA0A00003
    ldr r4, =0xA0A00004
    ldr r5, =0xA0A00005
    ldr r6, =0xA0A00006
    ldr r7, =0xA0A00007
spin:
    add r6, r6, #0
    b spin
    .ltorg
