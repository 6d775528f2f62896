@ Target-side loader of the tools' streamed download: it takes blocks of
@ words from the debug comms channel and stores them, answering each block
@ with a checksum the tool compares with its own.
@
@ The tool places the routine in the board's work area, sets SVC mode with
@ IRQ and FIQ masked in ARM state, puts its hardware breakpoint on offset 4
@ (every way out branches there) and resumes the core at offset 0. It then
@ streams, per block, a header of three words (address, word count, and
@ ~(address ^ count)) and the words, and reads the answer: the checksum,
@ from the count, of what the memory holds after each store (the word read back),
@ so a confirmed block is also a verified one. The
@ tool streams without waiting for each word to be taken: a word the loader
@ has not read when the next one arrives is lost, so a block that lost any
@ either never completes (the tool times out and stops the core) or
@ answers a checksum the tool does not expect.
@
@ It takes the last three words it read as a header only when they pass
@ the check, so a word left in the channel from before (a restart after a
@ loss) or a lost header word makes it slide on to the next header. It
@ reaches the breakpoint after a header of count 0 (the end), unanswered.
@ Position-independent; uses r0-r5 only (the same registers in every mode,
@ so the library's routine call keeps the program's registers aside, or,
@ with a library without it, the tool saves and puts back just those, pc
@ and cpsr).

#include "firmware/routines/routine.inc"
#include "firmware/routines/comms.inc"

        routine_head block


block:
        mov     r1, r2                  @ the last three words: r1, r2, r0
        mov     r2, r0
        comms_receive r0, r4
        eor     r3, r0, r1
        eor     r3, r3, r2
        cmn     r3, #1                  @ a header: address, count, ~(address ^ count)
        bne     block                   @ not (yet) one: slide on by a word
        movs    r3, r2                  @ checksum, from the count: rotate left by one, add the word
        beq     done                    @ a count of 0: the end of the stream
word:
        comms_receive r0, r4
        str     r0, [r1], #4
        ldr     r0, [r1, #-4]           @ what the memory holds now
        add     r3, r0, r3, ror #31
        subs    r2, r2, #1
        bne     word
        @ The tool reads each answer before it streams the next block, so
        @ the channel towards it is free.
        mcr     p14, 0, r3, c1, c0      @ the block's checksum for the tool
        b       block
