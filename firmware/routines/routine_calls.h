/* What the tools and every target-side routine they place agree on: where
 * the tool resumes the core and where its hardware breakpoint waits (see
 * routine.inc), and the word a streaming routine answers when a block's
 * words are all in its buffer.
 *
 * Plain preprocessor names so that the routines (assembly) and the tools
 * (C++) share one definition.
 */
#ifndef A7_FIRMWARE_ROUTINE_CALLS_H
#define A7_FIRMWARE_ROUTINE_CALLS_H

#define ROUTINE_ENTRY_OFFSET 0
#define ROUTINE_DONE_OFFSET 4
#define ROUTINE_STREAM_RECEIVED 0x52454356 /* "RECV" */

#endif
