#include "client/record.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

_Static_assert(sizeof(void*) == 4, "the command record carries 32-bit host pointers: build the client for i386");

void a7c_put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

uint32_t a7c_get32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void a7c_begin(const arm7jtag_client* c, a7c_record* r, int32_t code) {
    memset(r->bytes, 0, sizeof r->bytes);
    a7c_put32(r->bytes + JTAG_IN_KIND, (uint32_t)c->kind);
    a7c_put32(r->bytes + JTAG_IN_CODE, (uint32_t)code);
}

void a7c_set32(a7c_record* r, size_t offset, uint32_t value) {
    if (offset + 4 <= sizeof r->bytes) a7c_put32(r->bytes + offset, value);
}

void a7c_set_pointer(a7c_record* r, size_t offset, const void* p) { a7c_set32(r, offset, (uint32_t)(uintptr_t)p); }

int a7c_set_text(a7c_record* r, size_t offset, size_t slot, const char* text) {
    size_t n = text != NULL ? strlen(text) : 0;
    if (text == NULL || n + 1 > slot || offset + slot > sizeof r->bytes) return 0;
    memset(r->bytes + offset, 0, slot);
    memcpy(r->bytes + offset, text, n);
    return 1;
}

/* One record out, the result record into out (JTAG_OUT_SIZE bytes) and its fields into reply. */
static void exchange(arm7jtag_client* c, const uint8_t* record, uint8_t* out, a7c_reply* reply) {
    memset(out, 0, JTAG_OUT_SIZE);
    c->exports.entry((void*)record, out);
    reply->code = (int32_t)a7c_get32(record + JTAG_IN_CODE);
    reply->echo = (int32_t)a7c_get32(out + JTAG_OUT_ECHO);
    reply->status = (int32_t)a7c_get32(out + JTAG_OUT_STATUS);
    reply->length = (int32_t)a7c_get32(out + JTAG_OUT_LENGTH);
    memcpy(reply->area, out + JTAG_OUT_AREA, sizeof reply->area);
}

void a7c_send(arm7jtag_client* c, a7c_record* r, a7c_reply* reply) {
    uint8_t out[JTAG_OUT_SIZE];
    exchange(c, r->bytes, out, reply);
}

/* The code echo the library writes for a command it has run; the commands
   that leave the echo at 0 have 0 here. */
static int32_t expected_echo(int32_t code) {
    switch (code) {
        case JTAG_CMD_NAME:
        case JTAG_CMD_OPEN:
        case JTAG_CMD_DOWNLOAD:
        case JTAG_CMD_RESET:
        case JTAG_CMD_HW_BREAK:
        case JTAG_CMD_SET_REG:
        case JTAG_CMD_READ_REGS:
        case JTAG_CMD_READ_ICE:
        case JTAG_CMD_WRITE_MEM:
        case JTAG_CMD_READ_MEM:
        case JTAG_CMD_DCC_READ:
        case JTAG_CMD_DCC_WRITE:
        case JTAG_CMD_READ_PROTOCOL:
        case JTAG_CMD_DCC_STREAM: return code;
        case JTAG_CMD_WRITE_MEM2: return JTAG_CMD_WRITE_MEM;
        case JTAG_CMD_READ_MEM2: return JTAG_CMD_READ_MEM;
        default: return 0;
    }
}

void a7c_copy_text(const a7c_reply* reply, char* text, size_t size) {
    if (text == NULL || size == 0) return;
    const void* end = memchr(reply->area, 0, sizeof reply->area);
    size_t n = end != NULL ? (size_t)((const uint8_t*)end - reply->area) : sizeof reply->area;
    if (n > size - 1) n = size - 1;
    memcpy(text, reply->area, n);
    text[n] = '\0';
}

int a7c_fail(arm7jtag_client* c, int outcome, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(c->message, sizeof c->message, format, args);
    va_end(args);
    return outcome;
}

void a7c_ok(arm7jtag_client* c) {
    c->message[0] = '\0';
    c->advice[0] = '\0';
}

/* A failed command's outcome: its status, with the library's text as the
   message, or one naming what failed when the library gave none. */
static int failed(arm7jtag_client* c, const a7c_reply* reply, const char* what) {
    a7c_copy_text(reply, c->message, sizeof c->message);
    if (c->message[0] == '\0') a7c_fail(c, 0, "%s failed (status %d)", what, (int)reply->status);
    return reply->status;
}

int a7c_check(arm7jtag_client* c, const a7c_reply* reply, const char* what) {
    a7c_ok(c);
    if (reply->status == JTAG_RESULT_OK) {
        if (reply->echo != expected_echo(reply->code))
            return a7c_fail(c, ARM7JTAG_CLIENT_BAD_REPLY, "%s: the library answered command %d with echo %d", what,
                            (int)reply->code, (int)reply->echo);
        return JTAG_RESULT_OK;
    }
    return failed(c, reply, what);
}

int arm7jtag_command(arm7jtag_client* c, const void* record, void* result, const char* what) {
    a7c_reply reply;
    exchange(c, record, result, &reply);
    a7c_ok(c);
    return reply.status == JTAG_RESULT_OK ? JTAG_RESULT_OK : failed(c, &reply, what);
}

int a7c_call32(arm7jtag_client* c, int32_t code, size_t offset, uint32_t value, a7c_reply* reply, const char* what) {
    a7c_record r;
    a7c_begin(c, &r, code);
    a7c_set32(&r, offset, value);
    a7c_send(c, &r, reply);
    return a7c_check(c, reply, what);
}

int a7c_plain(arm7jtag_client* c, int32_t code, const char* what) {
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, code);
    a7c_send(c, &r, &reply);
    return a7c_check(c, &reply, what);
}
