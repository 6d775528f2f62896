@ LDR/STR/LDRB/STRB in every addressing mode: immediate and (scaled)
@ register offsets, up and down, pre-indexed with and without writeback,
@ post-indexed, the user-mode (T) forms, a load into r15. Base register movement is recorded as a distance, never as
@ an address. (Misaligned words are in arm7_quirks.)
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        ldr     r10, =buffer
        @ Fill the buffer with a recognisable pattern through STRB post-index.
        mov     r0, r10
        mov     r1, #0
1:      strb    r1, [r0], #1
        add     r1, r1, #0x11
        and     r1, r1, #0xFF
        cmp     r0, r10
        sub     r2, r0, r10
        cmp     r2, #64
        blo     1b

        ldr     r0, [r10]               @ immediate offset 0
        put     r0
        ldr     r0, [r10, #8]           @ positive offset
        put     r0
        add     r4, r10, #32
        ldr     r0, [r4, #-12]          @ negative offset
        put     r0
        mov     r1, #3
        ldr     r0, [r10, r1, lsl #2]   @ scaled register offset
        put     r0
        ldr     r0, [r4, -r1, lsl #3]   @ negative scaled register offset
        put     r0
        mov     r4, r10
        ldr     r0, [r4, #4]!           @ pre-index with writeback
        put     r0
        sub     r2, r4, r10
        put     r2
        ldr     r0, [r4], #8            @ post-index
        put     r0
        sub     r2, r4, r10
        put     r2
        mov     r1, #2
        ldr     r0, [r4, r1, lsl #2]!   @ register pre-index writeback
        put     r0
        sub     r2, r4, r10
        put     r2
        ldr     r0, [r4], -r1, asr #1   @ register post-index, down
        put     r0
        sub     r2, r4, r10
        put     r2
        ldrb    r0, [r10, #5]
        put     r0
        ldrb    r0, [r4, #-1]!
        put     r0
        sub     r2, r4, r10
        put     r2
        mov     r1, #0x80
        ldrb    r0, [r10, r1, lsr #3]   @ offset 16
        put     r0

        @ Stores of every mode, read back as whole words.
        ldr     r0, =0xA1B2C3D4
        add     r4, r10, #64
        str     r0, [r4]
        str     r0, [r4, #8]!
        sub     r2, r4, r10
        put     r2
        strb    r0, [r4, #1]
        strb    r0, [r4, #6]
        mov     r1, #4
        str     r0, [r4], r1
        sub     r2, r4, r10
        put     r2
        strb    r0, [r4, -r1, lsl #1]!
        sub     r2, r4, r10
        put     r2
        add     r4, r10, #64
        ldmia   r4, {r0-r3, r5-r8}
        put     r0
        put     r1
        put     r2
        put     r3
        put     r5
        put     r6
        put     r7
        put     r8
        @ r15 as the base of a load reads its address + 8.
        ldr     r0, anchor
        put     r0
        @ The user-mode translation forms (nTRANS low) on flat memory.
        add     r4, r10, #128
        ldr     r0, =0x600DF00D
        strt    r0, [r4], #4
        strbt   r0, [r4], #1
        sub     r2, r4, r10
        put     r2
        sub     r4, r4, #5
        ldrt    r1, [r4], #4
        put     r1
        ldrbt   r2, [r4], #1
        put     r2
        ldr     r1, [r10, #132]
        put     r1
        @ A load into r15 is a return: the usual single-register pop.
        bl      leaf
        put     r0
        arm_epilogue

leaf:   str     lr, [sp, #-4]!
        ldr     r0, =0x1EAF1EAF
        ldr     pc, [sp], #4
anchor: .word   0x5A5AA5A5
        .ltorg

        .bss
        .balign 4
buffer: .space  256
