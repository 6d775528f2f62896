@ ARM/Thumb interworking: BX from ARM into Thumb and back, a Thumb BL whose
@ callee returns with BX LR, BX PC from Thumb into the ARM word that
@ follows, MOV PC from Thumb (stays in Thumb), and the state each call
@ lands in, recorded as a trail of markers.
#include "firmware/common/fw.inc"

        .arm
        .text
        .global main
main:
        arm_prologue
        mov     r9, #0                  @ trail of markers, 4 bits each
        ldr     r0, =thumb_part + 1
        mov     lr, pc
        bx      r0
        mov     r9, r9, lsl #4
        orr     r9, r9, #0x9            @ back in ARM
        put     r9
        put     r8
        arm_epilogue

arm_leaf:
        mov     r9, r9, lsl #4
        orr     r9, r9, #0x3
        bx      lr                      @ LR came from a Thumb BX site: bit 0 set

        .thumb
        .thumb_func
thumb_part:
        push    {lr}
        lsls    r1, r1, #0
        mov     r1, r9
        lsls    r1, r1, #4
        adds    r1, #0x1
        mov     r9, r1
        bl      thumb_leaf              @ Thumb to Thumb
        adr     r0, 1f
        adds    r0, #1
        mov     lr, r0
        ldr     r0, =arm_leaf
        bx      r0                      @ Thumb to ARM, returns through LR
        .balign 4
1:      mov     r1, r9
        lsls    r1, r1, #4
        adds    r1, #0x4
        mov     r9, r1
        bx      pc                      @ to ARM, the word after next
        nop
        .arm
        mov     r9, r9, lsl #4
        orr     r9, r9, #0x5
        adr     r0, 2f + 1
        bx      r0
        .thumb
2:      mov     r1, r9
        lsls    r1, r1, #4
        adds    r1, #0x6
        mov     r9, r1
        adr     r0, 3f
        mov     pc, r0                  @ high-register MOV to PC keeps Thumb state
        nop
        .balign 4
3:      mov     r1, r9
        lsls    r1, r1, #4
        adds    r1, #0x7
        mov     r9, r1
        ldr     r0, =0x1234
        mov     r8, r0
        pop     {r0}
        bx      r0
        .ltorg

        .thumb_func
thumb_leaf:
        mov     r1, r9
        lsls    r1, r1, #4
        adds    r1, #0x2
        mov     r9, r1
        bx      lr
