@ ARM program for the breakpoint tests, loaded and entered at 0x8000.
@ Counts r2 to 100, then reaches `mark` (0x8040), which sets r3 and r4,
@ and spins at `done`.
    .syntax unified
    .arm
    .global _start
_start:
    mov     r2, #0
    mov     r3, #0
    mov     r4, #0
count:
    add     r2, r2, #1
    cmp     r2, #100
    bne     count
    b       mark

    .org    0x40
mark:
    mov     r3, #0xAA
    mov     r4, #0xBB
done:
    b       done
