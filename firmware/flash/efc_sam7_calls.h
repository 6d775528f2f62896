/* The calls of the EFC flash routine (efc_sam7.S): the operation in r0 on
 * entry, the result in r0 at the end, and its stream's header check. The
 * tools' EFC driver calls it by these names.
 *
 * Plain preprocessor names so that the routine (assembly) and the tools
 * (C++) share one definition.
 */
#ifndef A7_FIRMWARE_EFC_SAM7_CALLS_H
#define A7_FIRMWARE_EFC_SAM7_CALLS_H

#define EFC_OP_WRITE_PAGES 0
#define EFC_OP_STREAM 1

#define EFC_DONE 0
#define EFC_PROGE 1       /* the controller refused the command */
#define EFC_LOCKE 2       /* the page is in a locked region */
#define EFC_NO_SUCH_OP 3
#define EFC_HEADER_LOST 4 /* the stream's header failed its check */

#define EFC_STREAM_KEY 0x5A17E1FC /* the header check */

#endif
