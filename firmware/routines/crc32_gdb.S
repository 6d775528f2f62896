@ Target-side checksum of the tools' on-target verify: the CRC-32 that
@ GDB's compare-sections asks for (qCRC: polynomial 0x04C11DB7, most
@ significant bit first, no final inversion), table-driven.
@
@ The tool places the routine in the board's work area, a 1 KiB buffer
@ behind it for the table, sets SVC mode with IRQ and FIQ masked in ARM
@ state, puts its hardware breakpoint on offset 4 and resumes the core at
@ offset 0.
@
@ In:  r0 first byte, r1 length in bytes, r2 the CRC so far (0xFFFFFFFF to
@      start), r3 the table buffer (1 KiB, word-aligned).
@ Out: r0 the CRC after the bytes.
@ Position-independent; uses r0-r7 only.

        .syntax unified
        .arm
        .text
        .global routine_start
routine_start:
        b       entry
done:
        b       done                    @ the tool's hardware breakpoint

entry:
        ldr     r7, polynomial
        mov     r4, #0                  @ table index
table:
        mov     r5, r4, lsl #24
        mov     r6, #8
bit:
        movs    r5, r5, lsl #1          @ the top bit goes to carry
        eorcs   r5, r5, r7
        subs    r6, r6, #1
        bne     bit
        str     r5, [r3, r4, lsl #2]
        add     r4, r4, #1
        cmp     r4, #256
        bne     table
        cmp     r1, #0
        beq     finish
byte:
        ldrb    r5, [r0], #1
        eor     r5, r5, r2, lsr #24
        ldr     r5, [r3, r5, lsl #2]
        eor     r2, r5, r2, lsl #8
        subs    r1, r1, #1
        bne     byte
finish:
        mov     r0, r2
        b       done

polynomial:
        .word   0x04C11DB7
