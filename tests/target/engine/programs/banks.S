@ Leaves known values in the registers of every mode, then spins in svc.
@ A bank's registers hold 0xTTTT00NN, NN the register's number and TTTT the
@ bank's tag; each SPSR holds a value of its own mode.
    .syntax unified
    .arm

@ r8 to r12 of the bank in use.
    .macro high_regs tag
    .irp n, 8, 9, 10, 11, 12
    ldr r\n, =(\tag << 16) | \n
    .endr
    .endm

@ Enters `mode` with IRQ and FIQ masked and loads the registers it shows:
@ r8 to r12 in FIQ (its own) and System (the user bank's), r13 and r14, and
@ the SPSR where the mode has one.
    .macro mode_bank mode, tag, spsr
    msr cpsr_c, #(0xC0 | \mode)
    .if (\mode == 0x11) || (\mode == 0x1F)
    high_regs \tag
    .endif
    ldr r13, =(\tag << 16) | 0x0D
    ldr r14, =(\tag << 16) | 0x0E
    .ifnb \spsr
    ldr r0, =\spsr
    msr spsr_fsxc, r0
    .endif
    .endm

    .org 0
start:
    mode_bank 0x11, 0xF1F1, 0x20000011  @ fiq: r8 to r14 banked
    mode_bank 0x12, 0xF2F2, 0x40000012  @ irq
    mode_bank 0x17, 0xF7F7, 0x80000017  @ abt
    mode_bank 0x1B, 0xFBFB, 0x1000001B  @ und
    mode_bank 0x1F, 0x1010              @ sys: the user bank, no SPSR
    mode_bank 0x13, 0xF3F3, 0x30000013  @ svc
    .irp n, 0, 1, 2, 3, 4, 5, 6, 7
    ldr r\n, =0xA0A00000 | \n
    .endr
spin:
    add r6, r6, #0
    b spin
    .ltorg
