@ Target-side routine of the tools' CFI flash driver: an AMD command-set
@ NOR part, x16, on a 16-bit bus (CPU address bit 1 is the part's A0, so
@ the part's word address 0x555 is byte offset 0xAAA).
@
@ The tool places the routine in the board's work area, a data buffer
@ behind it, and resumes the core at offset 0 with its hardware breakpoint
@ on offset 4: the routine always ends by branching there. It is
@ position-independent and uses r0-r7 only (the registers every mode
@ shares), so the library's routine call keeps the program's registers and
@ the tool puts none back.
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
@  3 identify: the CFI query table (word addresses 0x00-0x7F) as r4
@    halfwords into the buffer, and behind it the autoselect protection word
@    of each erase block the table lists (at most r2 of them, in the table's
@    order from r1); out: r1 where that list ends, r2 and r3 the autoselect
@    manufacturer and device ID; the part is left in read-array mode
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
#include "firmware/routines/routine.inc"

        routine_head entry

        .equ    kUnlock1Page, 0xA00     @ word address 0x555 = byte 0xAAA
        .equ    kUnlock1Low, 0xAA
        .equ    kUnlock2Page, 0x500     @ word address 0x2AA = byte 0x554
        .equ    kUnlock2Low, 0x54
        .equ    kQuery, 0xAA            @ word address 0x55
        .equ    kDQ5, 0x20
        .equ    kDQ6, 0x40
        .equ    kRegionCount, 0x2C * 2  @ query table word addresses, as buffer offsets
        .equ    kRegionInfo, 0x2D * 2

@ \cmd at word address 0x555 (\a and \b are overwritten).
        .macro  cmd555 a, b, cmd
        mov     \b, #\cmd
        add     \a, r1, #kUnlock1Page
        strh    \b, [\a, #kUnlock1Low]
        .endm

@ The two unlock cycles of every command sequence.
        .macro  unlock a, b
        cmd555  \a, \b, 0xAA
        mov     \b, #0x55
        add     \a, r1, #kUnlock2Page
        strh    \b, [\a, #kUnlock2Low]
        .endm

@ The unlock cycles, then \cmd at 0x555.
        .macro  command a, b, cmd
        unlock  \a, \b
        cmd555  \a, \b, \cmd
        .endm

@ Programs r4 halfwords from r3 (advanced) to flash from r2 (advanced),
@ then goes on by r0: to stream_sum for the stream, else to ok; a failure
@ ends at done with r0 and r2.
entry:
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

program:
        subs    r4, r4, #1
        bmi     programmed
        ldrh    r5, [r3], #2
        add     r6, r5, #1
        cmp     r6, #0x10000            @ erased flash already holds 0xFFFF
        beq     program_next
        command r6, r7, 0xA0
        strh    r5, [r2]
        b       wait_ready
program_next:
        add     r2, r2, #2
        b       program
programmed:
        cmp     r0, #5
        beq     stream_sum
        b       ok

@ Waits for the embedded operation at r2 to end and checks that the flash
@ holds r5 there; goes back to the operation r0 names (a program goes on
@ with its next halfword); a failure ends the routine with r0 1 or 2 and r2.
wait_ready:
        ldrh    r6, [r2]
        ldrh    r7, [r2]
        eor     r6, r6, r7
        tst     r6, #kDQ6
        beq     ended
        tst     r7, #kDQ5
        beq     wait_ready
        ldrh    r6, [r2]
        ldrh    r7, [r2]
        eor     r6, r6, r7
        tst     r6, #kDQ6
        beq     ended
        mov     r6, #0xF0               @ a time-out needs a reset to read array
        strh    r6, [r1]
        mov     r0, #1
        b       done
ended:
        ldrh    r7, [r2]
        cmp     r7, r5
        movne   r0, #2
        bne     done
        cmp     r0, #1
        beq     erase_sectors
        cmp     r0, #2
        beq     ok
        b       program_next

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
        comms_receive r2, r7
        comms_receive r4, r7
        comms_receive r0, r7
        ldr     r5, stream_key
        eor     r0, r0, r2
        eor     r0, r0, r4
        cmp     r0, r5
        movne   r0, #3
        bne     done
        cmp     r4, #0
        beq     ok
        adr     r3, buffer
        add     r5, r4, #1
        mov     r5, r5, lsr #1          @ words in the block
stream_word:
        comms_receive r0, r7
        str     r0, [r3], #4
        subs    r5, r5, #1
        bne     stream_word
        ldr     r0, stream_received
        comms_answer r0, r7
        adr     r3, buffer
        mov     r0, #5                  @ the program goes on at stream_sum
        b       program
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
        comms_answer r6, r7
        b       stream

erase_sectors:
        subs    r4, r4, #1
        bmi     ok
        ldr     r2, [r3], #4
        command r6, r7, 0x80
        unlock  r6, r7
        mov     r7, #0x30
        strh    r7, [r2]
        mvn     r5, #0
        mov     r5, r5, lsr #16         @ erased array data
        b       wait_ready

erase_chip:
        command r6, r7, 0x80
        command r6, r7, 0x10
        mov     r2, r1
        mvn     r5, #0
        mov     r5, r5, lsr #16
        b       wait_ready

identify:
        mov     r7, #0x98
        strh    r7, [r1, #kQuery]       @ CFI query mode
        mov     r0, r1
        mov     r6, r3                  @ r3 stays the table's start
query_copy:
        subs    r4, r4, #1
        bmi     query_done
        ldrh    r7, [r0], #2
        strh    r7, [r6], #2
        b       query_copy
query_done:
        mov     r7, #0xF0
        strh    r7, [r1]                @ back to read array
        @ The protection word of every erase block the table lists, in its
        @ order from the base, as halfwords after the table: at most r2.
        add     r7, r6, r2, lsl #1
        str     r7, list_end
        command r0, r7, 0x90            @ autoselect
        add     r2, r3, #kRegionInfo    @ the first region's four words
        ldrh    r3, [r3, #kRegionCount]
        and     r3, r3, #0xFF           @ regions left
        mov     r0, r1                  @ the block's address
regions:
        subs    r3, r3, #1
        bmi     regions_done
        ldrh    r4, [r2]
        and     r4, r4, #0xFF
        ldrh    r7, [r2, #2]
        and     r7, r7, #0xFF
        orr     r4, r4, r7, lsl #8
        add     r4, r4, #1              @ blocks in the region
        ldrh    r5, [r2, #4]
        and     r5, r5, #0xFF
        ldrh    r7, [r2, #6]
        and     r7, r7, #0xFF
        orr     r5, r5, r7, lsl #8
        movs    r5, r5, lsl #8          @ block size in 256-byte units
        moveq   r5, #128                @ (0: 128 bytes)
        add     r2, r2, #8
blocks:
        ldr     r7, list_end
        cmp     r6, r7
        beq     regions_done            @ no more room: the tool asks for the rest
        ldrh    r7, [r0, #4]            @ word address 2 of the block
        strh    r7, [r6], #2
        add     r0, r0, r5
        subs    r4, r4, #1
        bne     blocks
        b       regions
regions_done:
        ldrh    r2, [r1]                @ manufacturer ID (word address 0)
        ldrh    r3, [r1, #2]            @ device ID (word address 1)
        mov     r7, #0xF0
        strh    r7, [r1]                @ back to read array
        mov     r1, r6
        b       ok

protection:
        command r6, r7, 0x90
protection_next:
        subs    r4, r4, #1
        bmi     protection_done
        ldr     r5, [r3]
        ldrh    r6, [r5, #4]            @ word address 2 of the sector
        str     r6, [r3], #4
        b       protection_next
protection_done:
        mov     r7, #0xF0
        strh    r7, [r1]
ok:
        mov     r0, #0
        b       done

list_end:
        .word   0                       @ identify: where the protection list stops
stream_key:
        .word   0x5A17F1A5
stream_received:
        .word   0x52454356              @ "RECV": a block's words are all in the buffer
        .balign 4
buffer:                                 @ the tool's buffer follows the code
