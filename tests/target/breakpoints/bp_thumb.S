@ Thumb program for the breakpoint tests, loaded and entered (in ARM state)
@ at 0x8000. It counts r5 to 0x10000 in Thumb state (some 40 ms of the
@ simulated target's time, so a debugger can stop it there), then runs the
@ three moves
@ at 0x8080 (a word-aligned instruction), 0x8082 (the other halfword of the
@ same word) and 0x8084, and spins at `done`.
    .syntax unified
    .arm
    .global _start
_start:
    adr     r0, entry + 1
    bx      r0

    .thumb
    .org    0x40
entry:
    movs    r1, #0
    movs    r2, #0
    movs    r3, #0
    movs    r5, #0
    movs    r6, #1
    lsls    r6, r6, #16
count:
    adds    r5, #1
    cmp     r5, r6
    bne     count
    b       word_a

    .org    0x80
word_a:
    movs    r1, #1
half_b:
    movs    r2, #2
    movs    r3, #3
done:
    b       done
