@ Bare-metal startup shared by every program: the exception vectors at 0,
@ the common end marker, a stack for every mode, then main() in SVC mode
@ with IRQ and FIQ masked. A program overrides any of the weak handlers.
#include "firmware/common/layout.h"

        .syntax unified
        .arm
        .section .vectors, "ax", %progbits
        .global _start, done, counter
_start:
        b       reset_entry
        b       und_handler
        b       swi_handler
        b       pabt_handler
        b       dabt_handler
        b       reserved_vector
        b       irq_handler
        b       fiq_handler
        .if     . - _start != FW_DONE_ADDR
        .error  "end marker must sit right after the vector table"
        .endif
done:   b       done
counter:
        .word   0
        .if     counter - _start != FW_COUNTER_ADDR
        .error  "counter word out of place"
        .endif

        .text
        .arm
reset_entry:
        @ Each mode gets its own stack; every switch keeps IRQ and FIQ masked.
        msr     cpsr_c, #(FW_MODE_FIQ | FW_PSR_I | FW_PSR_F)
        ldr     sp, =FW_STACK_FIQ
        msr     cpsr_c, #(FW_MODE_IRQ | FW_PSR_I | FW_PSR_F)
        ldr     sp, =FW_STACK_IRQ
        msr     cpsr_c, #(FW_MODE_ABT | FW_PSR_I | FW_PSR_F)
        ldr     sp, =FW_STACK_ABT
        msr     cpsr_c, #(FW_MODE_UND | FW_PSR_I | FW_PSR_F)
        ldr     sp, =FW_STACK_UND
        msr     cpsr_c, #(FW_MODE_SYS | FW_PSR_I | FW_PSR_F)
        ldr     sp, =FW_STACK_SYS
        msr     cpsr_c, #(FW_MODE_SVC | FW_PSR_I | FW_PSR_F)
        ldr     sp, =FW_STACK_SVC

        @ An image downloaded over an old run must not see stale results.
        mov     r0, #0
        ldr     r1, =__bss_start
        ldr     r2, =__bss_end
1:      cmp     r1, r2
        strlo   r0, [r1], #4
        blo     1b
        ldr     r1, =FW_RESULT_ADDR
        add     r2, r1, #(FW_RESULT_WORDS * 4 + 16)
2:      cmp     r1, r2
        strlo   r0, [r1], #4
        blo     2b
        ldr     r1, =counter
        str     r0, [r1]

        @ main may be ARM or Thumb code.
        ldr     r0, =main
        mov     lr, pc
        bx      r0
        b       done

@ Unexpected exceptions record which vector was taken and the link value,
@ then stop at the end marker so that a run never hangs.
        .macro  default_handler name, vector
        .weak   \name
\name:
        mov     r12, #\vector
        b       fault_common
        .endm

        default_handler und_handler,     0x04
        default_handler swi_handler,     0x08
        default_handler pabt_handler,    0x0C
        default_handler dabt_handler,    0x10
        default_handler reserved_vector, 0x14
        default_handler irq_handler,     0x18
        default_handler fiq_handler,     0x1C

fault_common:
        ldr     r11, =FW_FAULT_ADDR
        ldr     r10, =FW_FAULT_MAGIC
        orr     r12, r12, r10
        str     r12, [r11]
        str     lr, [r11, #4]
        b       done
        .ltorg

        .global result, fault
        .section .result, "aw", %nobits
result: .space  FW_RESULT_WORDS * 4
fault:  .space  16
