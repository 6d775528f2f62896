/* Breakpoints: the library's software pattern (50, cleared by 51 with the
   word it replaced) and the one hardware unit (49, 51). */
#include "client/record.h"

static int address_command(arm7jtag_client* c, int32_t code, uint32_t address, const char* what, a7c_reply* reply) {
    return a7c_call32(c, code, JTAG_BREAK_ADDRESS, address, reply, what);
}

int arm7jtag_set_breakpoint(arm7jtag_client* c, uint32_t address, uint32_t* replaced) {
    a7c_reply reply;
    int result = address_command(c, JTAG_CMD_SW_BREAK, address, "software breakpoint", &reply);
    if (result != JTAG_RESULT_OK) return result;
    if (reply.length != 4)
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_REPLY, "software breakpoint: the library returned no replaced word");
    if (replaced != NULL) *replaced = a7c_get32(reply.area);
    return result;
}

int arm7jtag_set_hw_breakpoint(arm7jtag_client* c, uint32_t address) {
    a7c_reply reply;
    return address_command(c, JTAG_CMD_HW_BREAK, address, "hardware breakpoint", &reply);
}

static int clear_command(arm7jtag_client* c, uint32_t kind, uint32_t address, uint32_t replaced, const char* what) {
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, JTAG_CMD_CLEAR_BREAK);
    a7c_set32(&r, JTAG_CLEAR_KIND, kind);
    a7c_set32(&r, JTAG_CLEAR_ADDRESS, address);
    a7c_set32(&r, JTAG_CLEAR_WORD, replaced);
    a7c_send(c, &r, &reply);
    return a7c_check(c, &reply, what);
}

int arm7jtag_clear_breakpoint(arm7jtag_client* c, uint32_t address, uint32_t replaced) {
    return clear_command(c, 0, address, replaced, "clear software breakpoint");
}

int arm7jtag_clear_hw_breakpoint(arm7jtag_client* c) {
    return clear_command(c, JTAG_CLEAR_HARDWARE, 0, 0, "clear hardware breakpoint");
}
