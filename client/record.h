/* One command record out, one result record back: the client's only way to
   the library's Dll_Jtag_Entry, and the message every call leaves. */
#ifndef ARM7JTAG_CLIENT_RECORD_H
#define ARM7JTAG_CLIENT_RECORD_H

#include <stddef.h>
#include <stdint.h>

#include "arm7jtag/client.h"

typedef struct a7c_record {
    uint8_t bytes[JTAG_IN_MAX_SIZE];
} a7c_record;

typedef struct a7c_reply {
    int32_t code; /* the command sent */
    int32_t echo;
    int32_t status;
    int32_t length;
    uint8_t area[JTAG_OUT_AREA_SIZE];
} a7c_reply;

void a7c_put32(uint8_t* p, uint32_t v);
uint32_t a7c_get32(const uint8_t* p);

/* A zeroed record for command code. */
void a7c_begin(const arm7jtag_client* c, a7c_record* r, int32_t code);
void a7c_set32(a7c_record* r, size_t offset, uint32_t value);
void a7c_set_pointer(a7c_record* r, size_t offset, const void* p);
/* text and its terminator into a slot; 0 (nothing written) when it does not fit */
int a7c_set_text(a7c_record* r, size_t offset, size_t slot, const char* text);

void a7c_send(arm7jtag_client* c, a7c_record* r, a7c_reply* reply);
/* The call's outcome from the reply: the status, or ARM7JTAG_CLIENT_BAD_REPLY
   for an echo that is not the command's; the message is the library's text,
   or names what failed when the library gave none. */
int a7c_check(arm7jtag_client* c, const a7c_reply* reply, const char* what);
/* A command that carries nothing but its code. */
int a7c_plain(arm7jtag_client* c, int32_t code, const char* what);
/* A command with one 32-bit field: sent and checked, the reply left for the caller. */
int a7c_call32(arm7jtag_client* c, int32_t code, size_t offset, uint32_t value, a7c_reply* reply, const char* what);

/* Sets the message (printf-style) and returns outcome. */
int a7c_fail(arm7jtag_client* c, int outcome, const char* format, ...);
void a7c_ok(arm7jtag_client* c);
/* The reply's first text, cut to size. */
void a7c_copy_text(const a7c_reply* reply, char* text, size_t size);

/* Milliseconds of a monotonic clock, and a pause between polls. */
int64_t a7c_now_ms(void);
void a7c_pause_ms(int ms);

#endif
