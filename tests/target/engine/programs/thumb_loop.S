@ The same kind of loop in Thumb code, entered from the ARM reset code.
    .syntax unified
    .arm
    .org 0
start:
    adr r0, tstart + 1
    bx r0
    .thumb
    .align 2
tstart:
    movs r0, #0
    movs r1, #0
    ldr r2, =0x01234567
    ldr r3, =0x1000
    ldr r4, =0x44444444
    ldr r5, =0x55555555
    ldr r7, =0x30000
    movs r6, #0xFF
    mov r8, r6
loop:
    adds r1, r1, r0
    movs r5, #3
    rors r1, r1, r5
    eors r1, r1, r2
    mov r6, r8
    ands r6, r6, r0
    lsls r6, r6, #2
    str r1, [r3, r6]
    adds r4, r4, r1
    adds r0, r0, #1
    cmp r0, r7
    bne loop
    subs r3, r3, #4
    str r4, [r3]
done:
    b done
    .ltorg
