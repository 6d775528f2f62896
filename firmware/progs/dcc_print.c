/* A DCC printer: three lines to the debugger over the debug comms channel,
 * in one of two framings (see known_values.h):
 *  - raw (the default): one character per word, in its low byte, as the
 *    Linux kernel's low-level DCC console writes;
 *  - DCC_DEBUGMSGS: OpenOCD's target_request debug messages, a header word
 *    with the length, then the characters packed four per word. */
#include "firmware/common/fw.h"
#include "firmware/known_values.h"

void dcc_put(u32 word); /* dcc.S: ARM, reached from Thumb by interworking */

static u32 length(const char* s) {
    u32 n = 0;
    while (s[n]) ++n;
    return n;
}

#ifdef DCC_DEBUGMSGS
static void print(const char* s) {
    const u32 n = length(s);
    dcc_put(FW_DCC_MSG_ASCII | (n << 16));
    for (u32 i = 0; i < n; i += 4) {
        /* the characters in memory order, as the debugger stores the word */
        union {
            u32 word;
            u8 bytes[4];
        } w = {0};
        for (u32 j = 0; j < 4 && i + j < n; ++j) w.bytes[j] = (u8)s[i + j];
        dcc_put(w.word);
    }
}
#else
static void print(const char* s) {
    for (u32 i = 0, n = length(s); i < n; ++i) dcc_put((u8)s[i]);
    dcc_put('\n');
}
#endif

int main(void) {
    static const char* const lines[FW_DCC_LINES] = {FW_DCC_LINE0, FW_DCC_LINE1, FW_DCC_LINE2};
    for (u32 i = 0; i < FW_DCC_LINES; ++i) print(lines[i]);
    result[0] = FW_DCC_LINES;
    return 0;
}
