/* The debug comms channel (commands 97 and 98), which works while the core
   runs as well as while it is halted. */
#include "client/record.h"

int arm7jtag_dcc_read(arm7jtag_client* c, uint32_t* words, int max, int* count) {
    if (max < 1 || max > JTAG_DCC_MAX_WORDS || words == NULL)
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_ARGUMENT, "comms read: 1 to %d words", JTAG_DCC_MAX_WORDS);
    a7c_reply reply;
    int result = a7c_call32(c, JTAG_CMD_DCC_READ, JTAG_DCC_READ_COUNT, (uint32_t)max, &reply, "comms read");
    if (result != JTAG_RESULT_OK) return result;
    if (reply.length < 0 || reply.length > max)
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_REPLY, "comms read: %d words for at most %d", (int)reply.length, max);
    for (int i = 0; i < reply.length; ++i) words[i] = a7c_get32(reply.area + 4 * i);
    if (count != NULL) *count = reply.length;
    return result;
}

int arm7jtag_dcc_write(arm7jtag_client* c, uint32_t word, int* written) {
    a7c_reply reply;
    int result = a7c_call32(c, JTAG_CMD_DCC_WRITE, JTAG_DCC_WRITE_WORD, word, &reply, "comms write");
    if (result == JTAG_RESULT_OK && written != NULL) *written = reply.length == 1;
    return result;
}
