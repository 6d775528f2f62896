/* Memory layout shared by every firmware program and by the tests that run
 * them. Usable from C and from assembly (plain #defines only).
 *
 * The bare-metal images are linked for 1 MiB of RAM at address 0: code and
 * data from 0 upwards, the result block and the stacks at the top.
 */
#ifndef A7_FIRMWARE_LAYOUT_H
#define A7_FIRMWARE_LAYOUT_H

#define FW_RAM_BASE 0x00000000
#define FW_RAM_SIZE 0x00100000

/* Every program ends here: the instruction at this address branches to
 * itself. The Linux-user variants exit instead (after printing the block). */
#define FW_DONE_ADDR 0x00000020
/* A word beside the vectors that the spinning debug programs and the IRQ
 * handlers count in; close enough to their loops for PC-relative stores. */
#define FW_COUNTER_ADDR 0x00000024

/* The result block: FW_RESULT_WORDS words, zeroed by the startup. */
#define FW_RESULT_ADDR 0x000F0000
#define FW_RESULT_WORDS 128
/* Written by the default exception handlers: FW_FAULT_MAGIC | vector
 * address, then the faulting link register value. Zero when all went well. */
#define FW_FAULT_ADDR 0x000F0200
#define FW_FAULT_MAGIC 0xBAD00000

/* Stack tops (full descending), one region per mode. */
#define FW_STACK_SVC 0x00100000
#define FW_STACK_SYS 0x000FE000
#define FW_STACK_IRQ 0x000FD000
#define FW_STACK_FIQ 0x000FC000
#define FW_STACK_ABT 0x000FB000
#define FW_STACK_UND 0x000FA000

/* CPSR mode field and interrupt masks. */
#define FW_MODE_USR 0x10
#define FW_MODE_FIQ 0x11
#define FW_MODE_IRQ 0x12
#define FW_MODE_SVC 0x13
#define FW_MODE_ABT 0x17
#define FW_MODE_UND 0x1B
#define FW_MODE_SYS 0x1F
#define FW_PSR_I 0x80
#define FW_PSR_F 0x40
#define FW_PSR_T 0x20
#define FW_PSR_FLAGS 0xF0000000

#endif
