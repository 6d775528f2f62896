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

#include "firmware/flash/cfi_amd16_calls.h"
#include "firmware/routines/comms.inc"
#include "firmware/routines/routine_calls.h"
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
@ A query byte is the low byte of its halfword in the buffer.
#ifdef __ARMEB__
        .equ    kLowByte, 1
#else
        .equ    kLowByte, 0
#endif

entry:
        str     r0, operation
        add     r6, r1, #kUnlock1Page
        add     r6, r6, #kUnlock1Low
        str     r6, unlock1_at
        add     r6, r1, #kUnlock2Page
        add     r6, r6, #kUnlock2Low
        str     r6, unlock2_at
        mvn     r5, #0                  @ the wait takes no words but the stream's
        cmp     r0, #CFI_OP_LAST
        addls   pc, pc, r0, lsl #2
        b       no_such_operation
        b       program
        b       erase_sectors
        b       erase_chip
        b       identify
        b       protection
        b       stream
no_such_operation:
        mov     r0, #CFI_NOT_AS_ASKED
        b       done

@ Programs r4 halfwords from r3 (advanced) to flash from r2 (advanced) by
@ the stream's loop, with no next block and no answer; a failure ends at
@ done with r0 and r2.
program:
        adr     r6, block_next
        str     r6, after_wait
        b       block_program

@ A range from the comms channel, in blocks programmed while the next one
@ comes in: a header of three words (flash address, halfword count,
@ address ^ count ^ kStreamKey), then the range's halfwords two to a word
@ as the buffer's loads see them, in blocks of kBlockHalves (the last may be
@ shorter) that take turns in the two halves of the buffer. The routine
@ answers each block twice: kReceived once its words are in (the tool
@ streams without waiting for each word, so a block that lost a word never
@ gets this answer), then, once programmed, the checksum (rotate left by
@ one, add the halfword) of what the flash holds there. The receipt of the
@ next block may come before or after the checksum of the one being
@ programmed: the tool streams it once the block before it is received, and
@ the one after only when both answers are in, so a half of the buffer is
@ never written while it is programmed. A header that fails its check ends
@ the stream with r0 = 3, unanswered; the end of the range ends it, r0 = 0.
@
@ Registers while a block is programmed: r1 where the next block's next
@ word goes, r2 the flash address, r3 the block's next halfword, r4 its
@ halfwords left, r5 the next block's words still to come (0: all in, the
@ receipt not yet sent; -1: sent, or no next block); r0 the halfword being
@ programmed, r6 the part's last read in the wait, r7 scratch.
        .equ    kBlockHalves, CFI_BLOCK_HALVES
        .equ    kBlockBytes, kBlockHalves * 2

@ Takes a word of the next block if one waits, or sends its receipt once it
@ is all in and the channel is free (r7 is overwritten).
        .macro  poll_next
        cmp     r5, #0
        bmi     polled\@
        mrc     p14, 0, r7, c0, c0
        bne     take\@
        tst     r7, #kCommsW
        bne     polled\@
        ldr     r7, stream_received
        mcr     p14, 0, r7, c1, c0
        mvn     r5, #0
        b       polled\@
take\@: tst     r7, #kCommsR
        beq     polled\@
        mrc     p14, 0, r7, c1, c0
        str     r7, [r1], #4
        sub     r5, r5, #1
polled\@:
        .endm

@ The unlock cycles, their addresses from unlock1_at and unlock2_at (r6 and
@ r7 are overwritten).
        .macro  unlock_at
        ldr     r6, unlock1_at
        mov     r7, #0xAA
        strh    r7, [r6]
        ldr     r6, unlock2_at
        mov     r7, #0x55
        strh    r7, [r6]
        .endm

@ The unlock cycles and \cmd at 0x555.
        .macro  command_at cmd
        unlock_at
        ldr     r6, unlock1_at
        mov     r7, #\cmd
        strh    r7, [r6]
        .endm

stream:
        comms_receive r2, r7
        comms_receive r4, r7
        comms_receive r0, r7
        ldr     r5, stream_key
        eor     r0, r0, r2
        eor     r0, r0, r4
        cmp     r0, r5
        movne   r0, #CFI_HEADER_LOST
        bne     done
        str     r4, stream_left
        adrl    r3, buffer + kBlockBytes @ as if a block were in the second half
        mov     r4, #0                  @ with nothing to program: the first comes in whole
block:
        @ r3 the block's half of the buffer, r4 its halfwords, r2 its flash
        @ address; the next block (if any) comes into the other half
        mov     r6, #0
        str     r6, block_sum
        ldr     r6, stream_left
        cmp     r6, #kBlockHalves
        movhi   r7, #kBlockHalves
        movls   r7, r6
        sub     r6, r6, r7
        str     r6, stream_left
        str     r7, next_halves
        add     r5, r7, #1
        movs    r5, r5, lsr #1          @ its words
        mvneq   r5, #0                  @ none: nothing to take or announce
        adrl    r1, buffer
        cmp     r3, r1
        addeq   r1, r1, #kBlockBytes
        adr     r6, block_next
        str     r6, after_wait
        cmp     r4, #0
        beq     block_rest
block_program:
        subs    r4, r4, #1
        bmi     block_done
        ldrh    r0, [r3], #2
        add     r6, r0, #1
        cmp     r6, #0x10000            @ erased flash already holds 0xFFFF: only checked
        beq     block_wait
        command_at 0xA0
        strh    r0, [r2]

@ Waits for the embedded operation at r2 to end, taking the next block's
@ words meanwhile, checks that the flash holds r0 there and goes on at
@ after_wait; a failure ends the routine with r0 1 or 2 and r2. One read a
@ turn: the part shows r0 only once it is done (data polling); a read whose
@ DQ6 did not toggle since the one before means it ended with other data,
@ and DQ5 that it exceeded its limit, which two more reads confirm (it may
@ have ended in between).
block_wait:
        ldrh    r6, [r2]
block_wait_next:
        poll_next
        ldrh    r7, [r2]
        cmp     r7, r0
        beq     block_waited
        eor     r6, r6, r7
        tst     r6, #kDQ6
        mov     r6, r7
        beq     block_ended
        tst     r7, #kDQ5
        beq     block_wait_next
        ldrh    r6, [r2]
        ldrh    r7, [r2]
        eor     r6, r6, r7
        tst     r6, #kDQ6
        beq     block_ended
        mov     r6, #0xF0               @ a time-out needs a reset to read array
        strh    r6, [r2]                @ (the reset's address is any in the part)
        mov     r0, #CFI_TIMED_OUT
        b       done
block_ended:
        ldrh    r7, [r2]
        cmp     r7, r0
        movne   r0, #CFI_NOT_AS_ASKED
        bne     done
block_waited:
        ldr     pc, after_wait
block_next:
        ldrh    r7, [r2], #2            @ what the flash now holds, into the checksum
        ldr     r6, block_sum
        add     r6, r7, r6, ror #31
        str     r6, block_sum
        b       block_program
block_done:
        ldr     r6, operation
        cmp     r6, #CFI_OP_STREAM
        bne     ok                      @ the program operation ends here, unanswered
        ldr     r4, block_sum
        comms_answer r4, r6
block_rest:
        ldr     r4, next_halves
        cmp     r4, #0
        beq     ok                      @ the range is programmed
block_rest_next:
        cmp     r5, #0
        ble     block_received
        comms_receive r6, r7
        str     r6, [r1], #4
        sub     r5, r5, #1
        b       block_rest_next
block_received:
        cmp     r5, #0
        bne     block_turn              @ -1: the receipt went out while programming
        ldr     r6, stream_received
        comms_answer r6, r7
block_turn:
        adrl    r3, buffer              @ the half the block came into
        add     r6, r3, #kBlockBytes
        cmp     r1, r6
        movhi   r3, r6
        b       block

@ The chip erase is a sector erase's sequence with 0x10 at 0x555.
erase_chip:
        ldr     r2, unlock1_at
        mov     r0, #0x10
        mov     r4, #0
        b       erase_one
erase_sectors:
        subs    r4, r4, #1
        bmi     ok
        ldr     r2, [r3], #4
        mov     r0, #0x30
erase_one:
        command_at 0x80
        unlock_at
        strh    r0, [r2]
        adr     r6, erase_sectors
        str     r6, after_wait
        mvn     r0, #0
        mov     r0, r0, lsr #16         @ erased array data
        b       block_wait

identify:
        mov     r7, #0x98
        strh    r7, [r1, #kQuery]       @ CFI query mode
        mov     r6, r1
        mov     r0, r3                  @ r3 stays the table's start
query_copy:
        subs    r4, r4, #1
        bmi     query_done
        ldrh    r7, [r6], #2
        strh    r7, [r0], #2
        b       query_copy
query_done:
        mov     r7, #0xF0
        strh    r7, [r1]                @ back to read array
        @ The protection word of every erase block the table lists, in its
        @ order from the base, as halfwords after the table (r0): at most r2.
        add     r7, r0, r2, lsl #1
        str     r7, list_end
        command_at 0x90                 @ autoselect
        add     r2, r3, #kRegionInfo + kLowByte @ the first region's four bytes
        ldrb    r3, [r3, #kRegionCount + kLowByte] @ regions left
        mov     r6, r1                  @ the block's address
regions:
        subs    r3, r3, #1
        bmi     regions_done
        ldrb    r4, [r2]
        ldrb    r7, [r2, #2]
        orr     r4, r4, r7, lsl #8
        add     r4, r4, #1              @ blocks in the region
        ldrb    r5, [r2, #4]
        ldrb    r7, [r2, #6]
        orr     r5, r5, r7, lsl #8
        movs    r5, r5, lsl #8          @ block size in 256-byte units
        moveq   r5, #128                @ (0: 128 bytes)
        add     r2, r2, #8
blocks:
        ldr     r7, list_end
        cmp     r0, r7
        beq     regions_done            @ no more room: the tool asks for the rest
        ldrh    r7, [r6, #4]            @ word address 2 of the block
        strh    r7, [r0], #2
        add     r6, r6, r5
        subs    r4, r4, #1
        bne     blocks
        b       regions
regions_done:
        ldrh    r2, [r1]                @ manufacturer ID (word address 0)
        ldrh    r3, [r1, #2]            @ device ID (word address 1)
        mov     r7, #0xF0
        strh    r7, [r1]                @ back to read array
        mov     r1, r0
        b       ok

protection:
        command_at 0x90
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
        mov     r0, #CFI_DONE
        b       done

list_end:
        .word   0                       @ identify: where the protection list stops
operation:
        .word   0                       @ r0 as the routine started
unlock1_at:
        .word   0                       @ the part's word address 0x555
unlock2_at:
        .word   0                       @ the part's word address 0x2AA
stream_left:
        .word   0                       @ the stream: halfwords behind the next block
next_halves:
        .word   0                       @ the stream: the next block's halfwords
block_sum:
        .word   0                       @ the stream: the checksum of the block programmed so far
after_wait:
        .word   0                       @ where the wait goes on when the operation ended well
stream_key:
        .word   CFI_STREAM_KEY
stream_received:
        .word   ROUTINE_STREAM_RECEIVED @ a block's words are all in the buffer
        .balign 4
buffer:                                 @ the tool's buffer follows the code
