@ Target-side routine of the tools' EFC driver (AT91SAM7S-class embedded
@ flash controller): pages from a buffer in RAM through the page latch.
@
@ The tool places it in the work area like every routine of its flash
@ drivers (see cfi_amd16.S): entry at offset 0, its end at offset 4, where
@ the tool's hardware breakpoint sits. Uses r0-r7 only (the registers every
@ mode shares), so the library's routine call keeps the program's registers.
@
@ In:  r0 operation: 0 write pages; r2 the flash address of the first page
@      (in the 0x00100000 window), r3 the buffer, r4 the number of pages;
@      1 write pages from the comms channel (stream, below).
@ Out: r0 = 0 done, 1 the controller refused the command (PROGE), 2 the page
@      is in a locked region (LOCKE), 3 no such operation, 4 a stream header
@      lost; r2 the page's flash address it stopped at.
@
@ Each page: its 64 words into the latch (word writes to the page's
@ addresses), then write page with the key in MC_FCR, then MC_FSR polled
@ until FRDY; the write erases the page first (MC_FMR NEBP clear, which the
@ tool sees to).
#include "sim/flash/sam7_regs.h"
#include "firmware/flash/efc_sam7_calls.h"
#include "firmware/routines/comms.inc"
#include "firmware/routines/routine.inc"

        routine_head entry

        .equ    kMcBase, 0xFFFFFF00     @ MC_FCR and MC_FSR as offsets from here
        .equ    kWordsPerPage, SAM7_PAGE_SIZE / 4


@ Write page for the page at r2 (its words in the latch), then MC_FSR polled
@ until FRDY; PROGE or LOCKE end the routine with r0 1 or 2.
        .macro  write_page
        sub     r7, r2, #SAM7_FLASH_BASE
        mov     r7, r7, lsr #8          @ the page number
        mov     r7, r7, lsl #MC_FCR_PAGEN_SHIFT
        orr     r7, r7, #MC_FCR_KEY
        orr     r7, r7, #MC_FCMD_WP
        str     r7, [r1, #(MC_FCR - kMcBase)]
1:      ldr     r7, [r1, #(MC_FSR - kMcBase)]
        tst     r7, #MC_FSR_FRDY
        beq     1b
        tst     r7, #MC_FSR_PROGE
        movne   r0, #EFC_PROGE
        bne     done
        tst     r7, #MC_FSR_LOCKE
        movne   r0, #EFC_LOCKE
        bne     done
        .endm

entry:
        mvn     r1, #0xFF               @ r1 = kMcBase
        cmp     r0, #EFC_OP_STREAM
        beq     stream
        cmp     r0, #EFC_OP_WRITE_PAGES
        movne   r0, #EFC_NO_SUCH_OP
        bne     done
page:
        cmp     r4, #0
        beq     ok
        mov     r5, r2
        mov     r6, #kWordsPerPage
latch:
        ldr     r7, [r3], #4
        str     r7, [r5], #4
        subs    r6, r6, #1
        bne     latch
        write_page
        add     r2, r2, #SAM7_PAGE_SIZE
        subs    r4, r4, #1
        bne     page
ok:
        mov     r0, #EFC_DONE
        b       done

@ Pages from the comms channel, one a block: a header of three words (the
@ page's flash address, 64 words, address ^ count ^ kStreamKey), then its
@ words, straight into the latch. Answered twice: kReceived once the words
@ are in, then the checksum (rotate left by one, add the word) of what the
@ flash holds after the write. A header of count 0 ends the stream (r0 =
@ 0); one that fails its check, or asks for another count, with r0 = 4.
stream:
        comms_receive r2, r6
        comms_receive r4, r6
        comms_receive r0, r6
        ldr     r5, stream_key
        eor     r0, r0, r2
        eor     r0, r0, r4
        cmp     r0, r5
        bne     stream_lost
        cmp     r4, #0
        beq     ok
        cmp     r4, #kWordsPerPage
        bne     stream_lost
        mov     r5, r2
stream_word:
        comms_receive r0, r6
        str     r0, [r5], #4
        subs    r4, r4, #1
        bne     stream_word
        ldr     r0, stream_received
        comms_answer r0, r6
        write_page
        mov     r5, r2
        mov     r6, #0
stream_sum:
        ldr     r7, [r5], #4
        add     r6, r7, r6, ror #31
        subs    r4, r4, #1
        cmn     r4, #kWordsPerPage      @ 64 words read back
        bne     stream_sum
        comms_answer r6, r7
        b       stream
stream_lost:
        mov     r0, #EFC_HEADER_LOST
        b       done

stream_key:
        .word   EFC_STREAM_KEY
stream_received:
        .word   ROUTINE_STREAM_RECEIVED @ the block's words are all in
