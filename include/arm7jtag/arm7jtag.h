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
#define JTAG_IN_KIND        0    /* interface kind */
#define JTAG_IN_CODE        8    /* command code */
#define JTAG_IN_PARAM       16   /* first parameter word */
#define JTAG_IN_MAX_SIZE    1240 /* largest record the library reads (command 66, 18 names) */

/* interface kinds */
#define JTAG_KIND_LPT       1
#define JTAG_KIND_USB       2
#define JTAG_KIND_NET       3
#define JTAG_KIND_SIM       4

/* ---- result record (library to host) ---------------------------------- */
#define JTAG_OUT_ECHO       0    /* command code echo */
#define JTAG_OUT_STATUS     4    /* 0 ok, 1 failed, 2 failed (second class), -1 refused */
#define JTAG_OUT_LENGTH     8    /* text length + 1, data byte count, or a value */
#define JTAG_OUT_AREA       12   /* 1024-byte text/data area */
#define JTAG_OUT_AREA_SIZE  1024
#define JTAG_OUT_SIZE       (JTAG_OUT_AREA + JTAG_OUT_AREA_SIZE)

/* ---- command codes and their parameters (offsets in the command record) -- */
#define JTAG_CMD_NAME        17  /* processor name */
#define JTAG_CMD_VERSION     18  /* library version */
#define JTAG_CMD_OPEN        19  /* 16: adapter config value, 20: port name "lpt1".."lpt3" */
#define JTAG_CMD_ATTACH      33  /* 16: 1 big-endian target */
#define JTAG_CMD_SYSDOWN     34
#define JTAG_CMD_DOWNLOAD    35  /* 16: verify, 20: load addr, 24: entry, 28: image ptr, 32: length */
#define JTAG_CMD_RUN         36
#define JTAG_CMD_STOP        37
#define JTAG_CMD_RESET       38
#define JTAG_CMD_HW_BREAK    49  /* 16: address */
#define JTAG_CMD_SW_BREAK    50  /* 16: address; result: the replaced word (4 bytes) */
#define JTAG_CMD_CLEAR_BREAK 51  /* 16: 1 hardware, else software; 20: address; 24: replaced word */
#define JTAG_CMD_SET_REG     65  /* 16..79: name; 80: value */
#define JTAG_CMD_READ_REGS   66  /* 16: 1 bank; 20: bank keyword; 84: name count; 88+64*i: names */
#define JTAG_CMD_READ_ICE    67  /* result: 16 EmbeddedICE register words */
#define JTAG_CMD_WRITE_MEM   81  /* 16: verify, 20: target addr, 24: source ptr, 28: length, 32: width */
#define JTAG_CMD_READ_MEM    82  /* 16: destination ptr, 20: target addr, 24: length */
#define JTAG_CMD_WRITE_MEM2  83  /* as 81 */
#define JTAG_CMD_READ_MEM2   84  /* as 82 */
#define JTAG_CMD_ADD_REGION  85  /* 16..39: 24-byte region entry */
#define JTAG_CMD_LIST_REGIONS 86

/* ---- extensions beyond the classic command table ------------------------ */
#define JTAG_CMD_DCC_READ    97  /* 16: most words wanted (1..256); result: LENGTH = words delivered
                                    (0 when the target has sent nothing), AREA = the words, each a
                                    little-endian 32-bit value, in the order the target sent them */
#define JTAG_CMD_DCC_WRITE   98  /* 16: the word for the target; result: LENGTH = 1 when the word was
                                    written, 0 when the target has not yet taken the previous one
                                    (nothing written; try again) */
#define JTAG_CMD_READ_PROTOCOL 99 /* 16: 0 the described read protocol, 1 the fast one; result LENGTH = the protocol now in force */
#define JTAG_DCC_MAX_WORDS  256

#define JTAG_REGNAME_SLOT    64  /* bytes per register name slot */
#define JTAG_MAX_REG_NAMES   18

/* memory region entry of command 85 (offsets inside the 24-byte entry) */
#define JTAG_REGION_START    0   /* unsigned 64-bit */
#define JTAG_REGION_LENGTH   8   /* unsigned 64-bit */
#define JTAG_REGION_PROPERTY 16  /* 0 read-only, 1 write-only, 2 read-write */
#define JTAG_REGION_SIZE     24

/* last-error codes of background jobs */
#define JTAG_JOB_NONE            1
#define JTAG_JOB_OK              0
#define JTAG_JOB_DOWNLOAD_FAILED (-1)
#define JTAG_JOB_READ_FAILED     (-2)
#define JTAG_JOB_WRITE_FAILED    (-3)
#define JTAG_JOB_DOWNLOAD_VERIFY (-4)
#define JTAG_JOB_WRITE_VERIFY    (-5)

/* status word of getDbgStatus(0): bit 0 DBGACK, bit 4 Thumb, bits 8.. session state */
#define JTAG_STATUS_DBGACK   0x01
#define JTAG_STATUS_THUMB    0x10
#define JTAG_STATUS_SESSION_SHIFT 8

/* ---- the six exports ---------------------------------------------------- */
void ARM7JTAG_CALL Dll_Jtag_Entry(void* p_jtag_input, void* p_jtag_output);
int  ARM7JTAG_CALL getDbgStatus(int selector);
int  ARM7JTAG_CALL getJtagProcess(void);
void ARM7JTAG_CALL setJtagProcessBreak(void);
int  ARM7JTAG_CALL jtagGetLastError(void);
void ARM7JTAG_CALL jtagClearLastError(void);

#ifdef __cplusplus
}
#endif

#endif /* ARM7JTAG_ARM7JTAG_H */
