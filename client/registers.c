/* Registers by the library's names and banks (commands 65, 66) and the
   EmbeddedICE dump (67). */
#include "client/record.h"

int arm7jtag_write_register(arm7jtag_client* c, const char* name, uint32_t value) {
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, JTAG_CMD_SET_REG);
    if (!a7c_set_text(&r, JTAG_SET_REG_NAME, JTAG_REGNAME_SLOT, name))
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_ARGUMENT, "set register: no name, or one too long");
    a7c_set32(&r, JTAG_SET_REG_VALUE, value);
    a7c_send(c, &r, &reply);
    return a7c_check(c, &reply, "set register");
}

int arm7jtag_read_registers(arm7jtag_client* c, const char* const* names, int count, uint32_t* values) {
    if (count < 1 || count > JTAG_MAX_REG_NAMES || names == NULL || values == NULL)
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_ARGUMENT, "read registers: 1 to %d names", JTAG_MAX_REG_NAMES);
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, JTAG_CMD_READ_REGS);
    a7c_set32(&r, JTAG_READ_REGS_COUNT, (uint32_t)count);
    for (int i = 0; i < count; ++i)
        if (!a7c_set_text(&r, JTAG_READ_REGS_NAMES + (size_t)JTAG_REGNAME_SLOT * (size_t)i, JTAG_REGNAME_SLOT,
                          names[i]))
            return a7c_fail(c, ARM7JTAG_CLIENT_BAD_ARGUMENT, "read registers: name %d missing or too long", i);
    a7c_send(c, &r, &reply);
    int result = a7c_check(c, &reply, "read registers");
    if (result != JTAG_RESULT_OK) return result;
    if (reply.length != count * 4)
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_REPLY, "read registers: %d bytes for %d names", (int)reply.length,
                        count);
    for (int i = 0; i < count; ++i) values[i] = a7c_get32(reply.area + 4 * i);
    return result;
}

int arm7jtag_read_register(arm7jtag_client* c, const char* name, uint32_t* value) {
    return arm7jtag_read_registers(c, &name, 1, value);
}

int arm7jtag_read_bank(arm7jtag_client* c, const char* bank, uint32_t* values, int max, int* count) {
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, JTAG_CMD_READ_REGS);
    a7c_set32(&r, JTAG_READ_REGS_SELECTOR, JTAG_READ_REGS_BANK);
    if (!a7c_set_text(&r, JTAG_READ_REGS_KEYWORD, JTAG_READ_REGS_KEYWORD_SLOT, bank))
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_ARGUMENT, "read registers: no bank keyword, or one too long");
    a7c_send(c, &r, &reply);
    int result = a7c_check(c, &reply, "read registers");
    if (result != JTAG_RESULT_OK) return result;
    if (reply.length < 0 || reply.length % 4 != 0 || reply.length > JTAG_OUT_AREA_SIZE)
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_REPLY, "read registers: malformed reply length %d", (int)reply.length);
    const int words = reply.length / 4;
    if (words > max)
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_ARGUMENT, "read registers: the bank has %d words, room for %d", words,
                        max);
    for (int i = 0; i < words; ++i) values[i] = a7c_get32(reply.area + 4 * i);
    if (count != NULL) *count = words;
    return result;
}

int arm7jtag_read_ice(arm7jtag_client* c, uint32_t words[JTAG_ICE_DUMP_WORDS]) {
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, JTAG_CMD_READ_ICE);
    a7c_send(c, &r, &reply);
    int result = a7c_check(c, &reply, "read EmbeddedICE registers");
    if (result != JTAG_RESULT_OK) return result;
    if (reply.length != JTAG_ICE_DUMP_WORDS * 4)
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_REPLY, "read EmbeddedICE registers: malformed reply");
    for (int i = 0; i < JTAG_ICE_DUMP_WORDS; ++i) words[i] = a7c_get32(reply.area + 4 * i);
    return result;
}
