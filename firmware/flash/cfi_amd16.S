@ Target-side routine of the tools' CFI flash driver: an AMD command-set
@ NOR part, x16, on a 16-bit bus (CPU address bit 1 is the part's A0, so
@ the part's word address 0x555 is byte offset 0xAAA).
@
@ The tool places the routine in the board's work area, a data buffer
@ behind it, sets the registers and resumes the core at offset 0 with its
@ hardware breakpoint on offset 4: the routine always ends by branching
@ there. It is position-independent and uses r0-r12 and lr only (the tool
@ saves and restores every register around it).
@
@ In:  r0 operation (below), r1 the part's base address,
@      r2 a flash address, r3 a buffer in RAM, r4 a count.
@ Out: r0 = 0 done, 1 the part reported a time-out (DQ5), 2 the operation
@      ended but the flash does not hold what it should (a protected
@      sector, bits that cannot change), 3 a stream header lost; r2 the
@      flash address it stopped at.
@
@ Operations
@  0 program: r4 halfwords from the buffer r3 to flash from r2
@  1 erase sectors: r4 sector addresses, one word each, in the buffer r3
@  2 erase the chip
@  3 identify: autoselect manufacturer and device ID into r2 and r3, then
@    the CFI query table (word addresses 0x00-0x7F) as r4 halfwords into
@    the buffer, and behind it the autoselect protection word of each erase
@    block the table lists (at most r2 of them, in the table's order from
@    r1), their number in r1; the part is left in read-array mode
@  4 protection: for r4 sector addresses, one word each, in the buffer r3,
@    the autoselect protection word (word address 2 of the sector: 1 is
@    protected) replaces each address; the part is left in read-array mode
@  5 program from the comms channel (stream, below), through the buffer
@    right behind the code; r2-r4 unused on entry
@
@ An embedded operation is followed by the toggle bit: while DQ6 toggles
@ between two reads the part is busy; DQ5 while toggling means it has
@ exceeded its internal limit, which a second pair of reads confirms (the
@ operation may have ended between the reads). When it stops toggling the
@ part shows array data again, which must be what was asked for.

#include "firmware/routines/comms.inc"
        .syntax unified
        .arm
        .text
        .global routine_start
routine_start:
        b       entry
done:
        b       done                    @ the tool's hardware breakpoint

        .equ    kUnlock1, 0xAAA         @ word address 0x555
        .equ    kUnlock2, 0x554         @ word address 0x2AA
        .equ    kQuery, 0xAA            @ word address 0x55
        .equ    kDQ5, 0x20
        .equ    kDQ6, 0x40

entry:
        add     r10, r1, #(kUnlock1 & 0xF00)
        add     r10, r10, #(kUnlock1 & 0xFF)
        add     r11, r1, #(kUnlock2 & 0xF00)
        add     r11, r11, #(kUnlock2 & 0xFF)
        mov     r9, #0
        sub     r9, r9, #1
        mov     r9, r9, lsr #16         @ r9 = 0xFFFF, erased array data
        cmp     r0, #0
        beq     program
        cmp     r0, #1
        beq     erase_sectors
        cmp     r0, #2
        beq     erase_chip
        cmp     r0, #3
        beq     identify
        cmp     r0, #4
        beq     protection
        cmp     r0, #5
        beq     stream
        mov     r0, #2                  @ no such operation
        b       done

@ The two unlock cycles of every command sequence.
        .macro  unlock
        mov     r12, #0xAA
        strh    r12, [r10]
        mov     r12, #0x55
        strh    r12, [r11]
        .endm


@ Programs r4 halfwords from r3 (advanced) to flash from r2 (advanced),
@ then branches to \finished; a failure ends at done with r0 and r2.
        .macro  program_halfwords finished
1:      cmp     r4, #0
        beq     \finished
        ldrh    r6, [r3], #2
        cmp     r6, r9                  @ erased flash already holds 0xFFFF
        beq     2f
        unlock
        mov     r12, #0xA0
        strh    r12, [r10]
        strh    r6, [r2]
        mov     r5, r2
        bl      wait_ready
        cmp     r0, #0
        bne     done
2:      add     r2, r2, #2
        sub     r4, r4, #1
        b       1b
        .endm

program:
        program_halfwords ok

@ Blocks from the comms channel: a header of three words (flash address,
@ halfword count, address ^ count ^ kStreamKey), then the halfwords two to
@ a word as the buffer's loads see them. The routine answers each block
@ twice: kReceived once its words are in the buffer (the tool streams
@ without waiting for each word, so a block that lost a word never gets
@ this answer), then, once programmed, the checksum (rotate left by one,
@ add the halfword) of what the flash holds there. A header of count 0
@ ends the stream (r0 = 0); a header that fails its check ends it with
@ r0 = 3, unanswered.
stream:
        comms_receive r2, r12
        comms_receive r4, r12
        comms_receive r0, r12
        ldr     r5, stream_key
        eor     r0, r0, r2
        eor     r0, r0, r4
        cmp     r0, r5
        movne   r0, #3
        bne     done
        cmp     r4, #0
        beq     ok
        adr     r3, buffer
        add     r7, r4, #1
        mov     r7, r7, lsr #1          @ words in the block
stream_word:
        comms_receive r0, r12
        str     r0, [r3], #4
        subs    r7, r7, #1
        bne     stream_word
        ldr     r0, stream_received
        comms_answer r0, r12
        adr     r3, buffer
        program_halfwords stream_sum
stream_sum:
        adr     r5, buffer
        sub     r5, r3, r5              @ the block's bytes
        sub     r5, r2, r5              @ its first flash address
        mov     r6, #0
stream_sum_next:
        ldrh    r7, [r5], #2
        add     r6, r7, r6, ror #31
        cmp     r5, r2
        bne     stream_sum_next
        comms_answer r6, r12
        b       stream

erase_sectors:
        cmp     r4, #0
        beq     ok
        ldr     r2, [r3], #4
        unlock
        mov     r12, #0x80
        strh    r12, [r10]
        unlock
        mov     r12, #0x30
        strh    r12, [r2]
        mov     r5, r2
        mov     r6, r9
        bl      wait_ready
        cmp     r0, #0
        bne     done
        subs    r4, r4, #1
        bne     erase_sectors
        b       ok

erase_chip:
        unlock
        mov     r12, #0x80
        strh    r12, [r10]
        unlock
        mov     r12, #0x10
        strh    r12, [r10]
        mov     r2, r1
        mov     r5, r1
        mov     r6, r9
        bl      wait_ready
        b       done

identify:
        unlock
        mov     r12, #0x90
        strh    r12, [r10]
        ldrh    r5, [r1]                @ manufacturer ID (word address 0)
        ldrh    r6, [r1, #2]            @ device ID (word address 1)
        mov     r12, #0xF0
        strh    r12, [r1]               @ back to read array
        mov     r12, #0x98
        strh    r12, [r1, #kQuery]
        mov     r7, r1
        mov     r0, r3                  @ the table's start in the buffer
query_copy:
        cmp     r4, #0
        beq     query_done
        ldrh    r12, [r7], #2
        strh    r12, [r3], #2
        sub     r4, r4, #1
        b       query_copy
query_done:
        mov     r12, #0xF0
        strh    r12, [r1]               @ back to read array
        @ The protection word of every erase block the table lists, in its
        @ order from the base, as halfwords after the table: at most r2.
        mov     r8, r2
        unlock
        mov     r12, #0x90
        strh    r12, [r10]              @ autoselect
        ldrh    r12, [r0, #(0x2C * 2)]  @ erase block regions (word address w at r0 + 2w)
        and     r12, r12, #0xFF
        add     r7, r0, #(0x2D * 2)     @ the first region's four bytes
        mov     r0, r1                  @ the block's address
        mov     r2, #0                  @ blocks listed
regions:
        cmp     r12, #0
        beq     regions_done
        ldrh    r4, [r7]
        and     r4, r4, #0xFF
        ldrh    lr, [r7, #2]
        and     lr, lr, #0xFF
        orr     r4, r4, lr, lsl #8
        add     r4, r4, #1              @ blocks in the region
        ldrh    r9, [r7, #4]
        and     r9, r9, #0xFF
        ldrh    lr, [r7, #6]
        and     lr, lr, #0xFF
        orr     r9, r9, lr, lsl #8
        movs    r9, r9, lsl #8          @ block size in 256-byte units
        moveq   r9, #128                @ (0: 128 bytes)
        add     r7, r7, #8
blocks:
        cmp     r2, r8
        beq     regions_done            @ no more room: the tool asks for the rest
        ldrh    lr, [r0, #4]            @ word address 2 of the block
        strh    lr, [r3], #2
        add     r2, r2, #1
        add     r0, r0, r9
        subs    r4, r4, #1
        bne     blocks
        sub     r12, r12, #1
        b       regions
regions_done:
        mov     r12, #0xF0
        strh    r12, [r1]               @ back to read array
        mov     r1, r2
        mov     r2, r5
        mov     r3, r6
        b       ok

protection:
        unlock
        mov     r12, #0x90
        strh    r12, [r10]
protection_next:
        cmp     r4, #0
        beq     protection_done
        ldr     r5, [r3]
        ldrh    r6, [r5, #4]            @ word address 2 of the sector
        str     r6, [r3], #4
        sub     r4, r4, #1
        b       protection_next
protection_done:
        mov     r12, #0xF0
        strh    r12, [r1]
        b       ok

ok:
        mov     r0, #0
        b       done

@ Waits for the embedded operation at r5 to end and checks that the
@ flash holds r6 there. Returns r0 (0, 1 or 2) in r0; keeps r1-r4.
wait_ready:
        ldrh    r7, [r5]
        ldrh    r8, [r5]
        eor     r12, r7, r8
        tst     r12, #kDQ6
        beq     ended
        tst     r8, #kDQ5
        beq     wait_ready
        ldrh    r7, [r5]
        ldrh    r8, [r5]
        eor     r12, r7, r8
        tst     r12, #kDQ6
        beq     ended
        mov     r12, #0xF0              @ a time-out needs a reset to read array
        strh    r12, [r1]
        mov     r0, #1
        mov     pc, lr
ended:
        ldrh    r8, [r5]
        cmp     r8, r6
        movne   r0, #2
        moveq   r0, #0
        mov     pc, lr

stream_key:
        .word   0x5A17F1A5
stream_received:
        .word   0x52454356              @ "RECV": a block's words are all in the buffer
        .balign 4
buffer:                                 @ the tool's buffer follows the code
