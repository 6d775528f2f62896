@ Target-side routine of the tools' EFC driver (AT91SAM7S-class embedded
@ flash controller): pages from a buffer in RAM through the page latch.
@
@ The tool places it in the work area like every routine of its flash
@ drivers (see cfi_amd16.S): entry at offset 0, its end at offset 4, where
@ the tool's hardware breakpoint sits. Uses r0-r9 only.
@
@ In:  r0 operation: 0 write pages; r2 the flash address of the first page
@      (in the 0x00100000 window), r3 the buffer, r4 the number of pages.
@ Out: r0 = 0 done, 1 the controller refused the command (PROGE), 2 the page
@      is in a locked region (LOCKE), 3 no such operation; r2 the page's
@      flash address it stopped at.
@
@ Each page: its 64 words into the latch (word writes to the page's
@ addresses), then write page with the key in MC_FCR, then MC_FSR polled
@ until FRDY; the write erases the page first (MC_FMR NEBP clear, which the
@ tool sees to).
#include "sim/flash/sam7_regs.h"

        .syntax unified
        .arm
        .text
        .global routine_start
routine_start:
        b       entry
done:
        b       done                    @ the tool's hardware breakpoint

        .equ    kMcBase, 0xFFFFFF00     @ MC_FCR and MC_FSR as offsets from here
        .equ    kWordsPerPage, SAM7_PAGE_SIZE / 4

entry:
        mvn     r8, #0xFF               @ r8 = kMcBase
        cmp     r0, #0
        movne   r0, #3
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
        sub     r7, r2, #SAM7_FLASH_BASE
        mov     r7, r7, lsr #8          @ the page number
        mov     r7, r7, lsl #MC_FCR_PAGEN_SHIFT
        orr     r7, r7, #MC_FCR_KEY
        orr     r7, r7, #MC_FCMD_WP
        str     r7, [r8, #(MC_FCR - kMcBase)]
wait:
        ldr     r7, [r8, #(MC_FSR - kMcBase)]
        tst     r7, #MC_FSR_FRDY
        beq     wait
        tst     r7, #MC_FSR_PROGE
        movne   r0, #1
        bne     done
        tst     r7, #MC_FSR_LOCKE
        movne   r0, #2
        bne     done
        add     r2, r2, #SAM7_PAGE_SIZE
        subs    r4, r4, #1
        bne     page
ok:
        mov     r0, #0
        b       done
