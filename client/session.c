/* The client's state, the library's identity, and the session: open,
   attach, run, stop, wait, release, the status word and the read protocol. */
#include <string.h>

#include "client/record.h"

enum { kStatusSelector = 0, kCableLinesSelector = 1, kPollMs = 5 };

void arm7jtag_client_init(arm7jtag_client* c, const arm7jtag_exports* exports) {
    memset(c, 0, sizeof *c);
    c->exports = *exports;
    c->kind = JTAG_KIND_LPT;
    c->job_code = JTAG_JOB_NONE;
}

void arm7jtag_set_progress(arm7jtag_client* c, arm7jtag_progress_fn fn, void* user) {
    c->progress = fn;
    c->progress_user = user;
}

const char* arm7jtag_message(const arm7jtag_client* c) { return c->message; }
const char* arm7jtag_advice(const arm7jtag_client* c) { return c->advice; }

static int text_command(arm7jtag_client* c, int32_t code, const char* what, char* text, size_t size) {
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, code);
    a7c_send(c, &r, &reply);
    a7c_copy_text(&reply, text, size);
    return a7c_check(c, &reply, what);
}

int arm7jtag_name(arm7jtag_client* c, char* text, size_t size) {
    return text_command(c, JTAG_CMD_NAME, "name", text, size);
}

int arm7jtag_version(arm7jtag_client* c, char* text, size_t size) {
    return text_command(c, JTAG_CMD_VERSION, "version", text, size);
}

int arm7jtag_open(arm7jtag_client* c, const char* port, uint32_t config) {
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, JTAG_CMD_OPEN);
    a7c_set32(&r, JTAG_OPEN_CONFIG, config);
    if (!a7c_set_text(&r, JTAG_OPEN_PORT_NAME, JTAG_OPEN_PORT_NAME_SLOT, port))
        return a7c_fail(c, ARM7JTAG_CLIENT_BAD_ARGUMENT, "open: no port name, or one too long");
    a7c_send(c, &r, &reply);
    int result = a7c_check(c, &reply, "open");
    if (result != JTAG_RESULT_OK) {
        /* the library's advice on a refused port follows the message's terminator */
        const uint8_t* end = memchr(reply.area, 0, sizeof reply.area);
        if (end != NULL && end + 1 < reply.area + sizeof reply.area) {
            a7c_reply rest = reply;
            size_t at = (size_t)(end + 1 - reply.area);
            memset(rest.area, 0, sizeof rest.area);
            memcpy(rest.area, reply.area + at, sizeof reply.area - at);
            a7c_copy_text(&rest, c->advice, sizeof c->advice);
        }
    }
    return result;
}

int arm7jtag_attach(arm7jtag_client* c, int big_endian) {
    a7c_reply reply;
    return a7c_call32(c, JTAG_CMD_ATTACH, JTAG_ATTACH_BYTE_ORDER, big_endian ? JTAG_BIG_ENDIAN : 0u, &reply, "attach");
}

int arm7jtag_sysdown(arm7jtag_client* c) { return a7c_plain(c, JTAG_CMD_SYSDOWN, "sysdown"); }
int arm7jtag_reset(arm7jtag_client* c) { return a7c_plain(c, JTAG_CMD_RESET, "reset"); }
int arm7jtag_run(arm7jtag_client* c) { return a7c_plain(c, JTAG_CMD_RUN, "run"); }

int arm7jtag_stop(arm7jtag_client* c, uint32_t* pc) {
    a7c_record r;
    a7c_reply reply;
    a7c_begin(c, &r, JTAG_CMD_STOP);
    a7c_send(c, &r, &reply);
    int result = a7c_check(c, &reply, "stop");
    if (result == JTAG_RESULT_OK && pc != NULL) *pc = (uint32_t)reply.length;
    return result;
}

uint32_t arm7jtag_status(arm7jtag_client* c) { return (uint32_t)c->exports.dbg_status(kStatusSelector); }

int32_t arm7jtag_session(arm7jtag_client* c) { return (int32_t)(arm7jtag_status(c) >> JTAG_STATUS_SESSION_SHIFT); }

int arm7jtag_cable_lines(arm7jtag_client* c) { return c->exports.dbg_status(kCableLinesSelector); }

int arm7jtag_wait(arm7jtag_client* c, int timeout_ms, uint32_t* pc) {
    const int64_t start = a7c_now_ms();
    for (;;) {
        const uint32_t status = arm7jtag_status(c);
        if ((int32_t)(status >> JTAG_STATUS_SESSION_SHIFT) != JTAG_SESSION_RUNNING)
            return a7c_fail(c, JTAG_RESULT_FAILED, "wait: the target is not running (session 0x%x)",
                            (unsigned)(status >> JTAG_STATUS_SESSION_SHIFT));
        if (status & JTAG_STATUS_DBGACK) return arm7jtag_stop(c, pc);
        if (c->progress != NULL && c->progress(c->progress_user, -1) != 0)
            return a7c_fail(c, ARM7JTAG_CLIENT_INTERRUPTED, "wait interrupted");
        if (timeout_ms >= 0 && a7c_now_ms() - start >= timeout_ms)
            return a7c_fail(c, ARM7JTAG_CLIENT_TIMEOUT, "wait: the core has not stopped in %d ms", timeout_ms);
        a7c_pause_ms(kPollMs);
    }
}

int arm7jtag_read_protocol(arm7jtag_client* c, int mode, int* in_force) {
    a7c_reply reply;
    int result = a7c_call32(c, JTAG_CMD_READ_PROTOCOL, JTAG_READ_PROTOCOL_MODE, (uint32_t)mode, &reply, "read protocol");
    if (result == JTAG_RESULT_OK && in_force != NULL) *in_force = reply.length;
    return result;
}
