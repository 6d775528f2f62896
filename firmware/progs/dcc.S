@ The debug comms channel from the core's side: coprocessor 14, which only
@ ARM code reaches (Thumb has no coprocessor instructions), so these are
@ ARM functions that Thumb code calls through the linker's interworking
@ veneers. Each polls the comms control register before it moves a word,
@ so nothing is overwritten and nothing is read twice.
#include "firmware/known_values.h"

        .syntax unified
        .arm
        .text

@ void dcc_put(u32 word): waits until the debugger has taken the last word (W clear).
        .global dcc_put
        .type   dcc_put, %function
dcc_put:
1:      mrc     p14, 0, r1, c0, c0, 0           @ comms control
        tst     r1, #FW_DCC_W
        bne     1b
        mcr     p14, 0, r0, c1, c0, 0           @ comms data write
        bx      lr
        .size   dcc_put, . - dcc_put

@ u32 dcc_get(void): waits for a word from the debugger (R set).
        .global dcc_get
        .type   dcc_get, %function
dcc_get:
1:      mrc     p14, 0, r1, c0, c0, 0
        tst     r1, #FW_DCC_R
        beq     1b
        mrc     p14, 0, r0, c1, c0, 0           @ comms data read
        bx      lr
        .size   dcc_get, . - dcc_get
