@ A loop whose every iteration leaves its trace in memory: stopped and run
@ again at any point it must end with the same memory and registers.
    .syntax unified
    .arm
    .org 0
start:
    mov r0, #0
    mov r1, #0
    ldr r2, =0x01234567
    mov r3, #0x1000
    ldr r4, =0x44444444
    ldr r5, =0x55555555
    mov r7, #0x30000
    mov r8, #8
    mov r9, #9
    mov r10, #10
    mov r11, #11
    mov r12, #12
loop:
    add r1, r1, r0
    eor r1, r1, r2, ror #3
    and r6, r0, #0xFF
    str r1, [r3, r6, lsl #2]
    add r4, r4, r1
    add r0, r0, #1
    cmp r0, r7
    bne loop
    str r4, [r3, #-4]
done:
    b done
    .ltorg
