@ Target-side loader of the tools' streamed download: it takes blocks of
@ words from the debug comms channel and stores them, answering each block
@ with a checksum the tool compares with its own.
@
@ The tool places the routine in the board's work area, sets SVC mode with
@ IRQ and FIQ masked in ARM state, puts its hardware breakpoint on offset 4
@ (every way out branches there) and resumes the core at offset 0. It then
@ streams, per block, a header of three words (address, word count, and
@ address ^ count ^ kHeaderKey) and the words, and reads the answer. The
@ tool streams without waiting for each word to be taken: a word the loader
@ has not read when the next one arrives is lost, so a block that lost any
@ either never completes (the tool times out and stops the core) or
@ answers a checksum the tool does not expect.
@
@ Out (at the breakpoint): r0 = 0 after a header of count 0 (the end),
@ 1 after a header that fails its check (a lost or altered header word).
@ Position-independent; uses r0-r7 and r12 only.

        .syntax unified
        .arm
        .text
        .global routine_start
routine_start:
        b       block
done:
        b       done                    @ the tool's hardware breakpoint

        .equ    kCommsR, 1              @ comms control: a word from the debugger waits
        .equ    kCommsW, 2              @ comms control: our last word not yet taken

@ The next word from the debugger into \reg (r12 is scratch).
        .macro  receive reg
1:      mrc     p14, 0, r12, c0, c0     @ comms control
        tst     r12, #kCommsR
        beq     1b
        mrc     p14, 0, \reg, c1, c0    @ comms data; clears R
        .endm

block:
        receive r4                      @ address
        receive r5                      @ word count
        receive r7                      @ check word
        ldr     r1, header_key
        eor     r7, r7, r4
        eor     r7, r7, r5
        cmp     r7, r1
        movne   r0, #1
        bne     done
        cmp     r5, #0
        moveq   r0, #0
        beq     done
        mov     r6, #0                  @ checksum: rotate left by one, add the word
word:
        receive r0
        str     r0, [r4], #4
        add     r6, r0, r6, ror #31
        subs    r5, r5, #1
        bne     word
answer:
        mrc     p14, 0, r12, c0, c0
        tst     r12, #kCommsW
        bne     answer
        mcr     p14, 0, r6, c1, c0      @ the block's checksum for the tool
        b       block

header_key:
        .word   0x5A17C0DE
