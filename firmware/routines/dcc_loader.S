@ Target-side loader of the tools' streamed download: it takes blocks of
@ words from the debug comms channel and stores them, answering each block
@ with a checksum the tool compares with its own.
@
@ The tool places the routine in the board's work area, sets SVC mode with
@ IRQ and FIQ masked in ARM state, puts its hardware breakpoint on offset 4
@ (every way out branches there) and resumes the core at offset 0. It then
@ streams, per block, a header of three words (address, word count, and
@ address ^ count ^ kHeaderKey) and the words, and reads the answer: the
@ checksum of what the memory holds after each store (the word read back),
@ so a confirmed block is also a verified one. The
@ tool streams without waiting for each word to be taken: a word the loader
@ has not read when the next one arrives is lost, so a block that lost any
@ either never completes (the tool times out and stops the core) or
@ answers a checksum the tool does not expect.
@
@ It reaches the breakpoint after a header of count 0 (the end), or after a
@ header that fails its check (a lost or altered header word), unanswered.
@ Position-independent; uses r0-r5 only (the same registers in every mode,
@ so the tool saves and puts back just those, pc and cpsr).

#include "firmware/routines/routine.inc"

        routine_head block

        .equ    kCommsR, 1              @ comms control: a word from the debugger waits
        .equ    kCommsW, 2              @ comms control: our last word not yet taken

@ The next word from the debugger into \reg (r4 is scratch).
        .macro  receive reg
1:      mrc     p14, 0, r4, c0, c0      @ comms control
        tst     r4, #kCommsR
        beq     1b
        mrc     p14, 0, \reg, c1, c0    @ comms data; clears R
        .endm

block:
        receive r1                      @ address
        receive r2                      @ word count
        receive r0                      @ check word
        ldr     r5, header_key
        eor     r0, r0, r1
        eor     r0, r0, r2
        cmp     r0, r5
        bne     done                    @ a lost or altered header word: no answer
        cmp     r2, #0
        beq     done                    @ the end of the stream
        mov     r3, #0                  @ checksum: rotate left by one, add the word
word:
        receive r0
        str     r0, [r1], #4
        ldr     r0, [r1, #-4]           @ what the memory holds now
        add     r3, r0, r3, ror #31
        subs    r2, r2, #1
        bne     word
answer:
        mrc     p14, 0, r4, c0, c0
        tst     r4, #kCommsW
        bne     answer
        mcr     p14, 0, r3, c1, c0      @ the block's checksum for the tool
        b       block

header_key:
        .word   0x5A17C0DE
