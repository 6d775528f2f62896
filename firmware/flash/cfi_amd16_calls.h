/* The calls of the CFI flash routine (cfi_amd16.S): the operation in r0 on
 * entry, the result in r0 at the end, and its stream's block and header
 * check. The tools' CFI driver calls it by these names.
 *
 * Plain preprocessor names so that the routine (assembly) and the tools
 * (C++) share one definition.
 */
#ifndef A7_FIRMWARE_CFI_AMD16_CALLS_H
#define A7_FIRMWARE_CFI_AMD16_CALLS_H

#define CFI_OP_PROGRAM 0
#define CFI_OP_ERASE_SECTORS 1
#define CFI_OP_ERASE_CHIP 2
#define CFI_OP_IDENTIFY 3
#define CFI_OP_PROTECTION 4
#define CFI_OP_STREAM 5
#define CFI_OP_LAST CFI_OP_STREAM

#define CFI_DONE 0
#define CFI_TIMED_OUT 1    /* DQ5: the part exceeded its limit */
#define CFI_NOT_AS_ASKED 2 /* no such operation, or the flash does not hold what was asked */
#define CFI_HEADER_LOST 3  /* the stream's header failed its check */

/* A stream block: halfwords, two blocks to the routine's buffer. */
#define CFI_BLOCK_HALVES 256
#define CFI_STREAM_KEY 0x5A17F1A5 /* the header check */

#endif
