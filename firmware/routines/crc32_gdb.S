@ Target-side checksum of the tools' on-target verify: the CRC-32 that
@ GDB's compare-sections asks for (qCRC: polynomial 0x04C11DB7, most
@ significant bit first, no final inversion), driven by a table of the
@ sixteen nibble remainders (two look-ups a byte: a table of 64 bytes that
@ travels with the code, where a byte-wide one would be 1 KiB of work area
@ to save, fill and put back).
@
@ The tool places the routine in the board's work area, sets SVC mode with
@ IRQ and FIQ masked in ARM state, puts its hardware breakpoint on offset 4
@ and resumes the core at offset 0.
@
@ In:  r0 first byte, r1 length in bytes, r2 the CRC so far (0xFFFFFFFF to
@      start).
@ Out: r0 the CRC after the bytes.
@ Position-independent; uses r0-r5 only.

#include "firmware/routines/routine.inc"

        routine_head entry

entry:
        adr     r3, table
        cmp     r1, #0
        beq     finish
byte:
        ldrb    r4, [r0], #1
        eor     r5, r4, r2, lsr #24     @ the byte against the CRC's top byte
        mov     r5, r5, lsr #4          @ high nibble first
        ldr     r5, [r3, r5, lsl #2]
        eor     r2, r5, r2, lsl #4
        eor     r5, r4, r2, lsr #28     @ then the low nibble against the new top nibble
        and     r5, r5, #0x0F
        ldr     r5, [r3, r5, lsl #2]
        eor     r2, r5, r2, lsl #4
        subs    r1, r1, #1
        bne     byte
finish:
        mov     r0, r2
        b       done

@ table[n]: the remainder of n shifted to the top nibble, four steps of
@ the polynomial.
table:
        .word   0x00000000, 0x04C11DB7, 0x09823B6E, 0x0D4326D9
        .word   0x130476DC, 0x17C56B6B, 0x1A864DB2, 0x1E475005
        .word   0x2608EDB8, 0x22C9F00F, 0x2F8AD6D6, 0x2B4BCB61
        .word   0x350C9B64, 0x31CD86D3, 0x3C8EA00A, 0x384FBDBD
