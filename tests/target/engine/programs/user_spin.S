@ Leaves a known svc stack pointer, then spins in user mode.
    .syntax unified
    .arm
    .org 0
start:
    ldr r13, =0x5AC0000D
    msr cpsr_c, #0xD0          @ user, interrupts off
    ldr r13, =0x05E0000D
    ldr r0, =0x05E00000
spin:
    add r1, r1, #1
    b spin
    .ltorg
