@ Data accesses for GDB's watch, rwatch and awatch through the bridge: every
@ kind of load and store the ARM7TDMI has, in ARM and in Thumb code, on one
@ word `var`, and byte loads of the 3-byte `trio` (a watch over it covers an
@ aligned block of 4). Each access sits at a label the test names.
        .syntax unified
        .text
        .arm
        .global _start
_start:
        ldr     r1, =var
        ldr     r4, =pair
        ldr     r8, =trio
        mov     r0, #0x11
arm_str:
        str     r0, [r1]                @ var = 0x11
        mov     r0, #0x22
arm_strb:
        strb    r0, [r1]                @ var = 0x22
        ldr     r0, =0x3344
arm_strh:
        strh    r0, [r1]                @ var = 0x3344
        mov     r5, #0x1
        mov     r6, #0x55
arm_stm:
        stmia   r4, {r5, r6}            @ pair = 1, var = 0x55
        mov     r7, #0x66
arm_swp:
        swp     r2, r7, [r1]            @ r2 = 0x55, var = 0x66
arm_ldr:
        ldr     r2, [r1]
arm_ldm:
        ldmia   r4, {r5, r6}
arm_ldrb_outside:
        ldrb    r2, [r8, #3]            @ the byte after trio
arm_ldrb_inside:
        ldrb    r2, [r8, #1]
        adr     r3, thumb_part + 1
        bx      r3
        .thumb
        .thumb_func
thumb_part:
        movs    r0, #0x77
thumb_str:
        str     r0, [r1]                @ var = 0x77
        movs    r0, #0x88
thumb_strh:
        strh    r0, [r1]                @ var = 0x88
        movs    r0, #0x99
thumb_strb:
        strb    r0, [r1]                @ var = 0x99
thumb_ldr:
        ldr     r2, [r1]
thumb_ldrh:
        ldrh    r2, [r1]
        .global done
done:
        b       done
        .align  2
        .pool

        .data
        .align  2
pair:   .word   0
        .global var
var:    .word   0
        .global trio
trio:   .byte   1, 2, 3
        .byte   4
