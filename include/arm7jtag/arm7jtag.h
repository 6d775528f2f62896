/*
 * arm7jtag — public interface for host debuggers.
 *
 * The library is a 32-bit x86 shared library (arm7jtag.dll / libarm7jtag.so,
 * or the -sim variants with a simulated ARM7TDMI target behind the same
 * exports). A host fills a command record, calls Dll_Jtag_Entry and reads
 * the result record. Both records are plain byte layouts: every field is a
 * little-endian 32-bit value at a fixed offset, pointers are 32-bit host
 * addresses, texts are zero-terminated 8-bit characters.
 *
 * Background transfers (reads and writes of 256 bytes and more, every
 * download) return status 0 at once; follow them with jtagGetLastError
 * (1 while running, then the outcome) and getJtagProcess (percent), stop
 * them with setJtagProcessBreak. Call jtagClearLastError before starting one.
 */
#ifndef ARM7JTAG_ARM7JTAG_H
#define ARM7JTAG_ARM7JTAG_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ARM7JTAG_CALL __cdecl
#else
#define ARM7JTAG_CALL
#endif

/* ---- command record (host to library, read only) ---------------------- */
#define JTAG_IN_KIND 0   /* interface kind */
#define JTAG_IN_CODE 8   /* command code */
#define JTAG_IN_PARAM 16 /* first parameter word */

/* interface kinds */
#define JTAG_KIND_LPT 1
#define JTAG_KIND_USB 2
#define JTAG_KIND_NET 3
#define JTAG_KIND_SIM 4

/* ---- result record (library to host) ---------------------------------- */
#define JTAG_OUT_ECHO 0   /* command code echo */
#define JTAG_OUT_STATUS 4 /* JTAG_RESULT_* */
#define JTAG_OUT_LENGTH 8 /* text length + 1, data byte count, or a value */
#define JTAG_OUT_AREA                                                   \
    12 /* 1024-byte text/data area; a failed open's message             \
          "LPT driver initialization failed" may be followed, after its \
          terminator, by a second text saying what to do (Linux ppdev) */
#define JTAG_OUT_AREA_SIZE 1024
#define JTAG_OUT_SIZE (JTAG_OUT_AREA + JTAG_OUT_AREA_SIZE)

/* values of the status field */
#define JTAG_RESULT_OK 0
#define JTAG_RESULT_FAILED 1
#define JTAG_RESULT_FAILED2 2    /* failure of a second class, for a few named cases */
#define JTAG_RESULT_REFUSED (-1) /* another copy of the library is the active one */

/* ---- command codes (their parameter fields follow below) ---------------- */
#define JTAG_CMD_NAME 17    /* processor name */
#define JTAG_CMD_VERSION 18 /* library version */
#define JTAG_CMD_OPEN 19    /* JTAG_OPEN_* */
#define JTAG_CMD_ATTACH 33  /* JTAG_ATTACH_* */
#define JTAG_CMD_SYSDOWN 34
#define JTAG_CMD_DOWNLOAD 35 /* JTAG_DOWNLOAD_* */
#define JTAG_CMD_RUN 36
#define JTAG_CMD_STOP 37 /* result LENGTH: the PC where the core stopped */
#define JTAG_CMD_RESET 38
#define JTAG_CMD_HW_BREAK 49    /* JTAG_BREAK_* */
#define JTAG_CMD_SW_BREAK 50    /* JTAG_BREAK_*; result: the replaced word (4 bytes) */
#define JTAG_CMD_CLEAR_BREAK 51 /* JTAG_CLEAR_* */
#define JTAG_CMD_SET_REG 65     /* JTAG_SET_REG_* */
#define JTAG_CMD_READ_REGS 66   /* JTAG_READ_REGS_* */
#define JTAG_CMD_READ_ICE 67    /* result: JTAG_ICE_DUMP_WORDS EmbeddedICE register words */
#define JTAG_CMD_WRITE_MEM 81   /* JTAG_WRITE_* */
#define JTAG_CMD_READ_MEM 82    /* JTAG_READ_* */
#define JTAG_CMD_WRITE_MEM2 83  /* as 81 */
#define JTAG_CMD_READ_MEM2 84   /* as 82 */
#define JTAG_CMD_ADD_REGION 85  /* JTAG_ADD_REGION_* */
#define JTAG_CMD_LIST_REGIONS 86

/* ---- parameter fields of the command record, by command ----------------- */
/* Offsets from the start of the record; a *_SLOT is the bytes a text field
   may occupy, terminator included (the library reads no further). */

/* 19 open */
#define JTAG_OPEN_CONFIG 16         /* adapter configuration value (low 7 bits used) */
#define JTAG_OPEN_PORT_NAME 20      /* "lpt1", "lpt2" or "lpt3", any case */
#define JTAG_OPEN_PORT_NAME_SLOT 64 /* offsets 20..83 */

/* 33 attach */
#define JTAG_ATTACH_BYTE_ORDER 16 /* JTAG_BIG_ENDIAN: big-endian; any other value little */
#define JTAG_BIG_ENDIAN 1

/* 35 download */
#define JTAG_DOWNLOAD_VERIFY 16 /* JTAG_VERIFY: read back and compare */
#define JTAG_DOWNLOAD_LOAD 20   /* target load address */
#define JTAG_DOWNLOAD_ENTRY 24  /* the PC after the download */
#define JTAG_DOWNLOAD_IMAGE 28  /* host pointer to the image */
#define JTAG_DOWNLOAD_LENGTH 32 /* bytes */
#define JTAG_VERIFY 1

/* 49 and 50 set a breakpoint */
#define JTAG_BREAK_ADDRESS 16
/* What 50 writes over the instruction: the whole word in ARM state, the
   instruction's halfword in Thumb state. The breakpoint unit stops the core
   on the fetch of this word (an ARM fetch) or of either of its halves (a
   Thumb fetch compares only its halfword), so a host may write the bytes
   itself over exactly a 2- or 4-byte instruction. */
#define JTAG_BREAK_PATTERN 0xBEBEBEBEu
#define JTAG_BREAK_PATTERN_BYTE 0xBE

/* 51 clear a breakpoint */
#define JTAG_CLEAR_KIND 16    /* JTAG_CLEAR_HARDWARE, any other value software */
#define JTAG_CLEAR_ADDRESS 20 /* software kind */
#define JTAG_CLEAR_WORD 24    /* software kind: the replaced word to put back */
#define JTAG_CLEAR_HARDWARE 1

/* 65 set a register */
#define JTAG_REGNAME_SLOT 64 /* bytes per register name slot */
#define JTAG_SET_REG_NAME 16 /* offsets 16..79 */
#define JTAG_SET_REG_VALUE 80

/* 66 read registers */
#define JTAG_MAX_REG_NAMES 18
#define JTAG_READ_REGS_SELECTOR 16 /* JTAG_READ_REGS_BANK: a bank; any other value a list */
#define JTAG_READ_REGS_BANK 1
#define JTAG_READ_REGS_KEYWORD 20      /* bank keyword (selector JTAG_READ_REGS_BANK) */
#define JTAG_READ_REGS_KEYWORD_SLOT 64 /* offsets 20..83, up to the count */
#define JTAG_READ_REGS_COUNT 84        /* names in the list, signed */
#define JTAG_READ_REGS_NAMES 88        /* name i at 88 + JTAG_REGNAME_SLOT * i */

/* 81 and 83 write memory */
#define JTAG_WRITE_VERIFY 16 /* JTAG_VERIFY: read back and compare */
#define JTAG_WRITE_ADDRESS 20
#define JTAG_WRITE_SOURCE 24    /* host pointer to the bytes */
#define JTAG_WRITE_LENGTH 28    /* bytes */
#define JTAG_WRITE_WIDTH 32     /* byte distance of source words */
#define JTAG_WIDTH_CONTIGUOUS 4 /* source words back to back */

/* 82 and 84 read memory */
#define JTAG_READ_DESTINATION 16 /* host pointer to the buffer */
#define JTAG_READ_ADDRESS 20
#define JTAG_READ_LENGTH 24 /* bytes */

/* 67 result: the EmbeddedICE dump, little-endian words */
#define JTAG_ICE_DUMP_WORDS 16

/* 85 add a memory region: the 24-byte entry below, copied unchanged */
#define JTAG_ADD_REGION_ENTRY 16 /* offsets 16..39 */

/* ---- extensions beyond the classic command table ------------------------ */
#define JTAG_CMD_DCC_READ                                                  \
    97 /* 16: most words wanted (1..256); result: LENGTH = words delivered \
          (0 when the target has sent nothing), AREA = the words, each a   \
          little-endian 32-bit value, in the order the target sent them */
#define JTAG_CMD_DCC_WRITE                                                  \
    98 /* 16: the word for the target; result: LENGTH = 1 when the word was \
          written, 0 when the target has not yet taken the previous one     \
          (nothing written; try again) */
#define JTAG_CMD_READ_PROTOCOL \
    99 /* 16: 0 the described read protocol, 1 the fast one; result LENGTH = the protocol now in force */
#define JTAG_CMD_DCC_STREAM                                                      \
    110 /* 16: host pointer to the words, 20: their number (1..65536), 24: pad    \
           bits before each word (0..89); result: LENGTH = words sent (all, or 0  \
           when the adapter dropped a scan) */
#define JTAG_DCC_MAX_WORDS 256

/* 97 read the comms channel */
#define JTAG_DCC_READ_COUNT 16 /* most words wanted, 1..JTAG_DCC_MAX_WORDS */
/* 98 write the comms channel */
#define JTAG_DCC_WRITE_WORD 16 /* the word for the target */
/* 99 choose the read protocol */
#define JTAG_READ_PROTOCOL_MODE 16 /* JTAG_READ_PROTOCOL_DESCRIBED or JTAG_READ_PROTOCOL_FAST */
#define JTAG_READ_PROTOCOL_DESCRIBED 0
#define JTAG_READ_PROTOCOL_FAST 1
/* 110 stream words into the comms channel */
#define JTAG_DCC_STREAM_WORDS 16 /* host pointer to the words, each a 32-bit value in host order */
#define JTAG_DCC_STREAM_COUNT 20 /* words, 1..JTAG_DCC_STREAM_MAX_WORDS */
#define JTAG_DCC_STREAM_PAD 24   /* bits shifted before each word, 0..JTAG_DCC_STREAM_MAX_PAD */
#define JTAG_DCC_STREAM_MAX_WORDS 65536
#define JTAG_DCC_STREAM_MAX_PAD 89

/* ---- a routine of the host's own on the halted core ----------------------
 * 111 resumes the core in a routine the host placed in RAM while the
 * library keeps the program's registers aside (no write-back of them before,
 * no snapshot of them after); 112 stops it and makes the program's
 * registers, CPSR, state and session state those before 111 again. The
 * routine may change r0-r7 and nothing banked. Between the two the session
 * is 0x500; a 37 there ends the routine as a stop of the program would. */
#define JTAG_CMD_ROUTINE_RUN                                                   \
    111 /* JTAG_ROUTINE_*: entry (ARM code, word aligned), CPSR, low registers; \
           the breakpoint units as for 36 */
#define JTAG_CMD_ROUTINE_END                                                   \
    112 /* 16: how many of r0..r3 to read (0..4); result: LENGTH = the PC      \
           where the routine stopped, AREA = r0..r3 (0 where not read) and    \
           that PC as little-endian words */
/* 111 run a routine */
#define JTAG_ROUTINE_ENTRY 16 /* address of its first instruction, ARM state */
#define JTAG_ROUTINE_CPSR 20  /* its CPSR: a mode the core has; the T bit is ignored */
#define JTAG_ROUTINE_MASK 24  /* bit n set: r[n] from JTAG_ROUTINE_LOW + 4n (n 0..7) */
#define JTAG_ROUTINE_LOW 28   /* r0..r7, 4 bytes each */
#define JTAG_ROUTINE_RESULT_WORDS 5
/* 112 end the routine */
#define JTAG_ROUTINE_END_RESULTS 16 /* registers r0.. read, 0..JTAG_ROUTINE_RESULT_WORDS - 1 */
#define JTAG_CMD_WRITE_SHORT_FAST                                              \
    113 /* as 81 (JTAG_WRITE_*), for fewer than JTAG_BACKGROUND_BYTES bytes, \
           on the adapter's fast scans as 81 writes from 4096 bytes on (a     \
           routine's code and the work area it borrowed) */

/* ---- the two watchpoint units, stop reason, halt in place, reset-halt -----
 * With no unit leased, every other command behaves and scans as before. A
 * lease takes effect when the core next runs (36); while halted both units
 * are the breakpoint units. Unit 0 can be leased only while no hardware
 * breakpoint is set, unit 1 only while no software breakpoint is; 49 and 50
 * answer JTAG_RESULT_FAILED with "the watchpoint unit is in use" while the
 * unit they need is leased, as 100 and 102 do the other way round. */
#define JTAG_CMD_WATCH_SET                                                       \
    100 /* data watchpoint on a unit: JTAG_WATCH_*; the core stops after the    \
           access completes, with the PC past the accessing instruction;       \
           result LENGTH: the address mask of the aligned block watched */
#define JTAG_CMD_UNIT_CLEAR 101 /* JTAG_UNIT_CLEAR_UNIT: the unit back to its breakpoint role */
#define JTAG_CMD_UNIT_BREAK \
    102 /* JTAG_UNIT_BREAK_ADDRESS: unit 1 as a second hardware breakpoint (instruction fetch) */
#define JTAG_CMD_STOP_REASON 103 /* result LENGTH: JTAG_STOP_* for the last stop */
#define JTAG_CMD_HALT_IN_PLACE                                                  \
    104 /* stop the core where it runs, no restart, PC kept; session 0x300;    \
           result LENGTH: the PC where it stopped */
#define JTAG_CMD_RESET_HALT                                                       \
    105 /* stop the core before its first instruction at the reset vector;     \
           on a cable that wires nSRST by the reset line (core and board      \
           reset, no register written); result LENGTH: JTAG_RESET_HALT_* */

/* 100 set a data watchpoint */
#define JTAG_WATCH_UNIT 16       /* 0 or 1 */
#define JTAG_WATCH_ADDRESS 20    /* first byte watched */
#define JTAG_WATCH_LENGTH 24     /* bytes, 1..; widened to the smallest aligned power-of-two block */
#define JTAG_WATCH_KIND 28       /* JTAG_WATCH_READ, JTAG_WATCH_WRITE or JTAG_WATCH_ACCESS */
#define JTAG_WATCH_USE_DATA 32   /* 1: compare the data bus too; any other value: any data */
#define JTAG_WATCH_DATA 36       /* data value (with JTAG_WATCH_USE_DATA) */
#define JTAG_WATCH_DATA_MASK 40  /* 1 bits take no part in the comparison */
#define JTAG_WATCH_READ 1
#define JTAG_WATCH_WRITE 2
#define JTAG_WATCH_ACCESS 3
/* 101 give a unit back */
#define JTAG_UNIT_CLEAR_UNIT 16 /* 0 or 1 */
/* 102 second hardware breakpoint */
#define JTAG_UNIT_BREAK_ADDRESS 16 /* even */
/* 103 stop reason (the hardware does not say which unit fired) */
#define JTAG_STOP_NONE 0       /* running, or not stopped since the last run */
#define JTAG_STOP_REQUEST 1    /* stopped by the debugger: 37 on a running core, 33, 104, 105 */
#define JTAG_STOP_BREAKPOINT 2 /* an instruction breakpoint, hardware or software */
#define JTAG_STOP_WATCHPOINT 3 /* a data watchpoint */
/* 104 halt in place (as attach, the memory map is emptied) */
#define JTAG_HALT_IN_PLACE_BYTE_ORDER 16 /* JTAG_BIG_ENDIAN: big-endian; any other value little */
/* 105 reset-halt: which form stopped the core */
#define JTAG_RESET_HALT_AT_VECTOR 0 /* no reset line: released at 0 with CPSR 0xD3, stopped by unit 0 */
#define JTAG_RESET_HALT_SOFT 1      /* the fetch at 0 did not stop it: halted, PC 0 and CPSR 0xD3 written */
#define JTAG_RESET_HALT_LINE 2      /* nSRST pulsed (lpt.ini's reset_hold=, reset_settle=): core and    \
                                       board reset, stopped by unit 0 at its first fetch */

/* memory region entry of command 85 (offsets inside the 24-byte entry) */
#define JTAG_REGION_START 0     /* unsigned 64-bit */
#define JTAG_REGION_LENGTH 8    /* unsigned 64-bit */
#define JTAG_REGION_PROPERTY 16 /* 0 read-only, 1 write-only, 2 read-write */
#define JTAG_REGION_SIZE 24

/* largest record the library reads: command 66 with the most names */
#define JTAG_IN_MAX_SIZE 1240

/* The layout checks itself (C++ and C11 compilers). */
#if defined(__cplusplus)
#define ARM7JTAG_LAYOUT_CHECK(c) static_assert(c, #c);
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ARM7JTAG_LAYOUT_CHECK(c) _Static_assert(c, #c);
#else
#define ARM7JTAG_LAYOUT_CHECK(c)
#endif
ARM7JTAG_LAYOUT_CHECK(JTAG_IN_PARAM == JTAG_IN_CODE + 8)
ARM7JTAG_LAYOUT_CHECK(JTAG_OPEN_PORT_NAME == JTAG_OPEN_CONFIG + 4)
ARM7JTAG_LAYOUT_CHECK(JTAG_DOWNLOAD_LENGTH == JTAG_DOWNLOAD_VERIFY + 16)
ARM7JTAG_LAYOUT_CHECK(JTAG_SET_REG_VALUE == JTAG_SET_REG_NAME + JTAG_REGNAME_SLOT)
ARM7JTAG_LAYOUT_CHECK(JTAG_READ_REGS_COUNT == JTAG_READ_REGS_KEYWORD + JTAG_READ_REGS_KEYWORD_SLOT)
ARM7JTAG_LAYOUT_CHECK(JTAG_READ_REGS_NAMES == JTAG_READ_REGS_COUNT + 4)
ARM7JTAG_LAYOUT_CHECK(JTAG_IN_MAX_SIZE == JTAG_READ_REGS_NAMES + JTAG_MAX_REG_NAMES * JTAG_REGNAME_SLOT)
ARM7JTAG_LAYOUT_CHECK(JTAG_OPEN_PORT_NAME + JTAG_OPEN_PORT_NAME_SLOT <= JTAG_IN_MAX_SIZE)
ARM7JTAG_LAYOUT_CHECK(JTAG_WRITE_WIDTH == JTAG_WRITE_VERIFY + 16)
ARM7JTAG_LAYOUT_CHECK(JTAG_READ_LENGTH == JTAG_READ_DESTINATION + 8)
ARM7JTAG_LAYOUT_CHECK(JTAG_REGION_SIZE == JTAG_REGION_PROPERTY + 8)
ARM7JTAG_LAYOUT_CHECK(JTAG_DCC_STREAM_PAD == JTAG_DCC_STREAM_WORDS + 8)
ARM7JTAG_LAYOUT_CHECK(JTAG_ROUTINE_LOW == JTAG_ROUTINE_ENTRY + 12)
ARM7JTAG_LAYOUT_CHECK(JTAG_OUT_SIZE == JTAG_OUT_AREA + JTAG_OUT_AREA_SIZE)
ARM7JTAG_LAYOUT_CHECK(JTAG_OUT_AREA == JTAG_OUT_LENGTH + 4)
ARM7JTAG_LAYOUT_CHECK(JTAG_WATCH_DATA_MASK == JTAG_WATCH_UNIT + 24)
#undef ARM7JTAG_LAYOUT_CHECK

/* last-error codes of background jobs */
#define JTAG_JOB_NONE 1
#define JTAG_JOB_OK 0
#define JTAG_JOB_DOWNLOAD_FAILED (-1)
#define JTAG_JOB_READ_FAILED (-2)
#define JTAG_JOB_WRITE_FAILED (-3)
#define JTAG_JOB_DOWNLOAD_VERIFY (-4)
#define JTAG_JOB_WRITE_VERIFY (-5)

/* status word of getDbgStatus(0): bit 0 DBGACK, bit 4 Thumb, bits 8.. session state */
#define JTAG_STATUS_DBGACK 0x01
#define JTAG_STATUS_THUMB 0x10
#define JTAG_STATUS_SESSION_SHIFT 8

/* session states: getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT */
#define JTAG_SESSION_NONE 0xFF00    /* no interface opened yet */
#define JTAG_SESSION_OPENING 0x100  /* passed through while the port opens */
#define JTAG_SESSION_SYSDOWN 0x200  /* interface open, target not attached */
#define JTAG_SESSION_ATTACHED 0x300 /* core halted in debug state since attach */
#define JTAG_SESSION_STOPPED 0x400  /* core halted after a stop or a download */
#define JTAG_SESSION_RUNNING 0x500  /* core runs after a run command */

/* values of JTAG_REGION_PROPERTY */
#define JTAG_REGION_READ_ONLY 0
#define JTAG_REGION_WRITE_ONLY 1
#define JTAG_REGION_READ_WRITE 2

/* reads and writes of this many bytes and more run in the background */
#define JTAG_BACKGROUND_BYTES 256

/* lpt.ini is read at every open from the host program's folder; a host may
   name another file in this environment variable instead (opt-in) */
#define JTAG_LPT_INI_VARIABLE "ARM7JTAG_LPT_INI"

/* ---- the six exports ---------------------------------------------------- */
void ARM7JTAG_CALL Dll_Jtag_Entry(void* p_jtag_input, void* p_jtag_output);
int ARM7JTAG_CALL getDbgStatus(int selector);
int ARM7JTAG_CALL getJtagProcess(void);
void ARM7JTAG_CALL setJtagProcessBreak(void);
int ARM7JTAG_CALL jtagGetLastError(void);
void ARM7JTAG_CALL jtagClearLastError(void);

#ifdef __cplusplus
}
#endif

#endif /* ARM7JTAG_ARM7JTAG_H */
