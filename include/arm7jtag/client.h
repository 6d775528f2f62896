/*
 * arm7jtag client — a small C API for hosts, over the library's six exports.
 *
 * Each call fills one command record at the offsets of <arm7jtag/arm7jtag.h>,
 * sends it through Dll_Jtag_Entry and reads the result record back. Every
 * call returns the command's status (JTAG_RESULT_OK, JTAG_RESULT_FAILED,
 * JTAG_RESULT_FAILED2, JTAG_RESULT_REFUSED) or one of the ARM7JTAG_CLIENT_*
 * outcomes below, which the client decides itself; arm7jtag_message() is
 * then the library's text for it ("" after a success).
 *
 * Reads and writes of JTAG_BACKGROUND_BYTES and more, and every download,
 * run in the library's background worker: the call clears the last error,
 * starts the job, reports the percentage to the progress callback and
 * returns when the job has ended. A callback that returns non-zero asks the
 * library to stop the job (setJtagProcessBreak).
 *
 * The client is a static library (libarm7jtag-client.a, arm7jtag::client,
 * pkg-config arm7jtag-client). It calls the exports through the table given
 * to arm7jtag_client_init: those of the library the host is linked with
 * (arm7jtag_linked_exports(), link arm7jtag or arm7jtag-sim beside the
 * client), or those a host found after loading the library at run time.
 * One client per loaded library; calls are not thread-safe.
 */
#ifndef ARM7JTAG_CLIENT_H
#define ARM7JTAG_CLIENT_H

#include <stddef.h>
#include <stdint.h>

#include "arm7jtag/arm7jtag.h"

#ifdef __cplusplus
extern "C" {
#endif

/* outcomes the client decides itself (beyond the JTAG_RESULT_* statuses) */
#define ARM7JTAG_CLIENT_BAD_ARGUMENT 16 /* nothing was sent: a name too long, a count out of range */
#define ARM7JTAG_CLIENT_BAD_REPLY 17    /* the library's answer does not fit the command */
#define ARM7JTAG_CLIENT_JOB_FAILED 18   /* a background job ended with a JTAG_JOB_* failure */
#define ARM7JTAG_CLIENT_INTERRUPTED 19  /* the progress callback stopped the job or the wait */
#define ARM7JTAG_CLIENT_TIMEOUT 20      /* arm7jtag_wait: the core did not stop in time */

/* the six exports, as a host finds them */
typedef struct arm7jtag_exports {
    void(ARM7JTAG_CALL* entry)(void* input, void* output); /* Dll_Jtag_Entry */
    int(ARM7JTAG_CALL* dbg_status)(int selector);          /* getDbgStatus */
    int(ARM7JTAG_CALL* process)(void);                     /* getJtagProcess */
    void(ARM7JTAG_CALL* process_break)(void);              /* setJtagProcessBreak */
    int(ARM7JTAG_CALL* last_error)(void);                  /* jtagGetLastError */
    void(ARM7JTAG_CALL* clear_last_error)(void);           /* jtagClearLastError */
} arm7jtag_exports;

/* The exports of the library the host is linked with. */
static inline arm7jtag_exports arm7jtag_linked_exports(void) {
    arm7jtag_exports e;
    e.entry = Dll_Jtag_Entry;
    e.dbg_status = getDbgStatus;
    e.process = getJtagProcess;
    e.process_break = setJtagProcessBreak;
    e.last_error = jtagGetLastError;
    e.clear_last_error = jtagClearLastError;
    return e;
}

/* Called during background jobs with the percentage, and while waiting with
   -1; non-zero asks to stop. */
typedef int (*arm7jtag_progress_fn)(void* user, int percent);

typedef struct arm7jtag_client {
    arm7jtag_exports exports;
    int32_t kind; /* JTAG_KIND_* written into every record (JTAG_KIND_LPT) */
    arm7jtag_progress_fn progress;
    void* progress_user;
    int job_code;                     /* the last background job's JTAG_JOB_* code */
    char message[JTAG_OUT_AREA_SIZE]; /* the last call's text */
    char advice[JTAG_OUT_AREA_SIZE];  /* a failed open's second text, else "" */
} arm7jtag_client;

void arm7jtag_client_init(arm7jtag_client* c, const arm7jtag_exports* exports);
void arm7jtag_set_progress(arm7jtag_client* c, arm7jtag_progress_fn fn, void* user);
const char* arm7jtag_message(const arm7jtag_client* c);
/* after a failed open: what to do about it (Linux ppdev), else "" */
const char* arm7jtag_advice(const arm7jtag_client* c);

/* ---- the library and the session ---- */
int arm7jtag_name(arm7jtag_client* c, char* text, size_t size);
int arm7jtag_version(arm7jtag_client* c, char* text, size_t size);
int arm7jtag_open(arm7jtag_client* c, const char* port, uint32_t config); /* "lpt1".."lpt3" */
int arm7jtag_attach(arm7jtag_client* c, int big_endian);
int arm7jtag_sysdown(arm7jtag_client* c);
int arm7jtag_reset(arm7jtag_client* c);
int arm7jtag_run(arm7jtag_client* c);
int arm7jtag_stop(arm7jtag_client* c, uint32_t* pc); /* pc may be NULL */
/* Polls the status word until the core has stopped (DBGACK), then stops the
   session there; timeout_ms < 0 waits until the progress callback says stop. */
int arm7jtag_wait(arm7jtag_client* c, int timeout_ms, uint32_t* pc);
uint32_t arm7jtag_status(arm7jtag_client* c); /* getDbgStatus(0) */
int32_t arm7jtag_session(arm7jtag_client* c); /* JTAG_SESSION_* */
int arm7jtag_cable_lines(arm7jtag_client* c); /* getDbgStatus(1) */
/* JTAG_READ_PROTOCOL_DESCRIBED or _FAST; *in_force (may be NULL) the protocol now used */
int arm7jtag_read_protocol(arm7jtag_client* c, int mode, int* in_force);

/* ---- registers, by the library's names ("r0", "sp", "cpsr", "r13_svc", ...) ---- */
int arm7jtag_read_register(arm7jtag_client* c, const char* name, uint32_t* value);
int arm7jtag_write_register(arm7jtag_client* c, const char* name, uint32_t value);
/* up to JTAG_MAX_REG_NAMES names; values[i] is names[i]'s */
int arm7jtag_read_registers(arm7jtag_client* c, const char* const* names, int count, uint32_t* values);
/* a bank by keyword ("usr", "cur", "fiq", "irq", "svc", "abt", "und"): *count words into values[max] */
int arm7jtag_read_bank(arm7jtag_client* c, const char* bank, uint32_t* values, int max, int* count);
int arm7jtag_read_ice(arm7jtag_client* c, uint32_t words[JTAG_ICE_DUMP_WORDS]);

/* ---- memory: the library moves whole words (word-aligned address and length) ---- */
int arm7jtag_read_memory(arm7jtag_client* c, uint32_t address, void* destination, uint32_t length);
int arm7jtag_write_memory(arm7jtag_client* c, uint32_t address, const void* source, uint32_t length, int verify);
int arm7jtag_download(arm7jtag_client* c, uint32_t load, uint32_t entry, const void* image, uint32_t length,
                      int verify);
int arm7jtag_add_region(arm7jtag_client* c, uint64_t start, uint64_t length, int property); /* JTAG_REGION_* */
int arm7jtag_list_regions(arm7jtag_client* c, char* text, size_t size);

/* ---- breakpoints ---- */
/* *replaced (may be NULL) receives the word the pattern replaced, which the clear puts back */
int arm7jtag_set_breakpoint(arm7jtag_client* c, uint32_t address, uint32_t* replaced);
int arm7jtag_clear_breakpoint(arm7jtag_client* c, uint32_t address, uint32_t replaced);
int arm7jtag_set_hw_breakpoint(arm7jtag_client* c, uint32_t address);
int arm7jtag_clear_hw_breakpoint(arm7jtag_client* c);

/* ---- the debug comms channel ---- */
/* up to max (1..JTAG_DCC_MAX_WORDS) words the target sent; *count may be 0 */
int arm7jtag_dcc_read(arm7jtag_client* c, uint32_t* words, int max, int* count);
/* *written: 1 when the word went, 0 when the target has not taken the last one */
int arm7jtag_dcc_write(arm7jtag_client* c, uint32_t word, int* written);

/* ---- any other command (the extensions beyond the calls above) ---- */
/* Sends record (JTAG_IN_MAX_SIZE bytes laid out as <arm7jtag/arm7jtag.h>
   says, kind and code included) and copies the JTAG_OUT_SIZE-byte result
   record into result. Returns the status; a failure's message is the
   library's text, or names what failed when the library gave none. The code
   echo and the result's fields are the caller's to judge. */
int arm7jtag_command(arm7jtag_client* c, const void* record, void* result, const char* what);

#ifdef __cplusplus
}
#endif

#endif /* ARM7JTAG_CLIENT_H */
