/* Known values of the debug-scenario programs, for the tests that run them
 * under the driver. Plain #defines for the assembly sources; C++ tests get
 * the same numbers as constexpr helpers in namespace fw.
 *
 * Layout (result block, end marker, counter word) is in common/layout.h.
 */
#ifndef A7_FIRMWARE_KNOWN_VALUES_H
#define A7_FIRMWARE_KNOWN_VALUES_H

#include "firmware/common/layout.h"
#include "sim/dev/irq_timer_regs.h"

/* regs_arm: register n of bank b holds 0xC0DE0000 | b << 8 | n, where the
 * bank index is FW_BANK_xxx below (user/system registers use FW_BANK_USR).
 * User r11 holds FW_COUNTER_ADDR and user r12 is the loop counter, stored to that
 * word after every increment; every other register stays as set. The loop
 * runs in system mode, ARM state, with FW_REGS_ARM_CPSR. */
#define FW_BANK_USR 0
#define FW_BANK_FIQ 1
#define FW_BANK_IRQ 2
#define FW_BANK_SVC 3
#define FW_BANK_ABT 4
#define FW_BANK_UND 5
#define FW_REGS_ARM_VALUE(bank, n) (0xC0DE0000 | ((bank) << 8) | (n))
#define FW_REGS_ARM_CPSR (0xA0000000 | FW_PSR_I | FW_PSR_F | FW_MODE_SYS)
/* The SPSR of each exception mode: distinct flags, user mode, ARM state. */
#define FW_REGS_ARM_SPSR_FIQ 0x10000010
#define FW_REGS_ARM_SPSR_IRQ 0x20000010
#define FW_REGS_ARM_SPSR_SVC 0x40000010
#define FW_REGS_ARM_SPSR_ABT 0x80000010
#define FW_REGS_ARM_SPSR_UND 0x90000010

/* regs_thumb: r0-r5 and r9-r14 hold 0x7EB00000 | n; r8 holds 1 (the
 * increment: a high-register ADD leaves the flags alone); r6 holds
 * FW_COUNTER_ADDR and r7 is the counter. The loop runs in system mode,
 * Thumb state, with FW_REGS_THUMB_CPSR. */
#define FW_REGS_THUMB_VALUE(n) (0x7EB00000 | (n))
#define FW_REGS_THUMB_INCREMENT 1
#define FW_REGS_THUMB_CPSR (0x60000000 | FW_PSR_I | FW_PSR_F | FW_PSR_T | FW_MODE_SYS)

/* call_loop_arm, call_loop_thumb, call_loop_interwork: add4(a, b, c, d)
 * returns a + b + c + d and is called FW_CALL_LOOP_COUNT times with
 * (i, 2 * i, FW_CALL_LOOP_C, FW_CALL_LOOP_D) for i = 0, 1, ...; result[0] is
 * the sum of the returns, result[1] the number of calls, result[2] the last
 * return. The program then stops at the end marker. */
#define FW_CALL_LOOP_COUNT 100
#define FW_CALL_LOOP_C 3
#define FW_CALL_LOOP_D 0x100
#define FW_CALL_LOOP_SUM                                        \
    (3u * (FW_CALL_LOOP_COUNT * (FW_CALL_LOOP_COUNT - 1) / 2) + \
     (unsigned)FW_CALL_LOOP_COUNT * (FW_CALL_LOOP_C + FW_CALL_LOOP_D))
#define FW_CALL_LOOP_LAST (3u * (FW_CALL_LOOP_COUNT - 1) + FW_CALL_LOOP_C + FW_CALL_LOOP_D)

/* irq_loop: the timer expires every FW_IRQ_LOOP_PERIOD cycles; the IRQ
 * handler acknowledges it and increments the word at FW_COUNTER_ADDR; the
 * main loop (SVC mode, IRQ enabled) only increments r4 and never ends. */
#define FW_IRQ_LOOP_PERIOD 1000

/* irq_timer: takes FW_IRQ_TIMER_COUNT interrupts of period
 * FW_IRQ_TIMER_PERIOD, then stops at the end marker. */
#define FW_IRQ_TIMER_PERIOD 300
#define FW_IRQ_TIMER_COUNT 5

/* run_fib: result[i] = Fibonacci(i) for i < FW_FIB_WORDS (F(0) = 0, modulo
 * 2^32), result[FW_FIB_WORDS] = the sum of those words. */
#define FW_FIB_WORDS 48

/* crc32, crc32_thumb, be_crc32: result[0] = CRC-32 of "123456789". */
#define FW_CRC32_CHECK 0xCBF43926

/* stages_arm, stages_thumb, be_stages_arm, be_stages_thumb: for round = 0 ..
 * FW_STAGES_ROUNDS - 1, main calls stage_a, stage_b, stage_c, stage_d in that
 * order, stage s (0 = a .. 3 = d) with (round, FW_STAGES_ARG(s, 1),
 * FW_STAGES_ARG(s, 2), FW_STAGES_ARG(s, 3)), and folds each return into a
 * digest with FW_STAGES_MIX from 0; result[0] = the digest, result[1] = the
 * calls made. All arithmetic is unsigned 32-bit. */
#define FW_STAGES_ROUNDS 3
#define FW_STAGES_ARG(stage, k) (0x5A000000u | ((unsigned)(stage) << 8) | (unsigned)(k))
#define FW_STAGE_A(r, b, c, d) ((r) + (b) + (c) + (d))
#define FW_STAGE_B(r, b, c, d) (((b) ^ (c)) + (r) * (d))
#define FW_STAGE_C(r, b, c, d) (((b) - (c)) ^ ((d) << (r)))
#define FW_STAGE_D(r, b, c, d) (((b) | (r)) + ((c) & (d)))
#define FW_STAGES_MIX(acc, v) ((((acc) << 5) | ((acc) >> 27)) ^ (v))

/* The debug comms channel (coprocessor 14): comms control bits as the core
 * reads them, and what the DCC programs send.
 * dcc_print_raw, dcc_print_raw_thumb: FW_DCC_LINE0..2, each followed by
 * '\n', one character per word in its low byte (the framing of the Linux
 * kernel's low-level DCC console). dcc_print_msgs, dcc_print_msgs_thumb:
 * the same three lines (without '\n') as OpenOCD target_request debug
 * messages: a header word FW_DCC_MSG_ASCII | length << 16, then the
 * characters four per word in memory order. Each program then stops at the
 * end marker with result[0] = FW_DCC_LINES.
 * dcc_count: sends FW_DCC_COUNT words FW_DCC_COUNT_BASE + i (i = 0, 1, ...),
 * then forever answers every word the debugger writes with its complement. */
#define FW_DCC_R 0x1
#define FW_DCC_W 0x2
#define FW_DCC_MSG_ASCII 0x01
#define FW_DCC_LINE0 "hello from the ARM7TDMI over the debug comms channel"
#define FW_DCC_LINE1 "0123456789 abcdefghij, 37 characters"
#define FW_DCC_LINE2 "bye"
#define FW_DCC_LINES 3
#define FW_DCC_COUNT 600
#define FW_DCC_COUNT_BASE 0xD0CC0000

/* regs_user: regs_arm with its loop in user mode (FW_REGS_USER_CPSR). */
#define FW_REGS_USER_CPSR (0xA0000000 | FW_PSR_I | FW_PSR_F | FW_MODE_USR)

#if defined(__cplusplus)
#include <cstdint>

namespace fw {

inline constexpr std::uint32_t kDoneAddr = FW_DONE_ADDR;
inline constexpr std::uint32_t kCounterAddr = FW_COUNTER_ADDR;
inline constexpr std::uint32_t kResultAddr = FW_RESULT_ADDR;
inline constexpr std::uint32_t kResultWords = FW_RESULT_WORDS;
inline constexpr std::uint32_t kFaultAddr = FW_FAULT_ADDR;

enum class Bank : std::uint32_t {
    Usr = FW_BANK_USR,
    Fiq = FW_BANK_FIQ,
    Irq = FW_BANK_IRQ,
    Svc = FW_BANK_SVC,
    Abt = FW_BANK_ABT,
    Und = FW_BANK_UND,
};

// regs_arm: the value of register n (0..14) of a bank. Registers a bank
// does not own (r0-r7 everywhere, r8-r12 outside FIQ) read as the user bank.
constexpr std::uint32_t RegsArmValue(Bank bank, unsigned n) {
    const bool banked = (bank == Bank::Fiq) ? n >= 8 : n >= 13;
    if (n == 11 && !banked) return kCounterAddr;
    return FW_REGS_ARM_VALUE(banked ? static_cast<std::uint32_t>(bank) : 0u, n);
}
inline constexpr unsigned kRegsArmCounterReg = 12;
inline constexpr std::uint32_t kRegsArmCpsr = FW_REGS_ARM_CPSR;
inline constexpr std::uint32_t kRegsArmSpsr[] = {
    0, FW_REGS_ARM_SPSR_FIQ, FW_REGS_ARM_SPSR_IRQ, FW_REGS_ARM_SPSR_SVC, FW_REGS_ARM_SPSR_ABT, FW_REGS_ARM_SPSR_UND,
};

// regs_thumb: the value of register n (0..14) in the loop.
constexpr std::uint32_t RegsThumbValue(unsigned n) {
    if (n == 6) return kCounterAddr;
    if (n == 8) return FW_REGS_THUMB_INCREMENT;
    return FW_REGS_THUMB_VALUE(n);
}
inline constexpr unsigned kRegsThumbCounterReg = 7;
inline constexpr std::uint32_t kRegsThumbCpsr = FW_REGS_THUMB_CPSR;

inline constexpr std::uint32_t kCallLoopCount = FW_CALL_LOOP_COUNT;
inline constexpr std::uint32_t kCallLoopC = FW_CALL_LOOP_C;
inline constexpr std::uint32_t kCallLoopD = FW_CALL_LOOP_D;
inline constexpr std::uint32_t kCallLoopSum = FW_CALL_LOOP_SUM;
inline constexpr std::uint32_t kCallLoopLast = FW_CALL_LOOP_LAST;

inline constexpr std::uint32_t kIrqLoopPeriod = FW_IRQ_LOOP_PERIOD;
inline constexpr std::uint32_t kIrqTimerPeriod = FW_IRQ_TIMER_PERIOD;
inline constexpr std::uint32_t kIrqTimerCount = FW_IRQ_TIMER_COUNT;

inline constexpr unsigned kFibWords = FW_FIB_WORDS;
constexpr std::uint32_t Fib(unsigned i) {
    std::uint32_t a = 0, b = 1;
    for (unsigned k = 0; k < i; ++k) {
        const std::uint32_t t = a + b;
        a = b;
        b = t;
    }
    return a;
}

inline constexpr std::uint32_t kCrc32Check = FW_CRC32_CHECK;

inline constexpr const char* kDccLines[FW_DCC_LINES] = {FW_DCC_LINE0, FW_DCC_LINE1, FW_DCC_LINE2};
inline constexpr std::uint32_t kDccMsgAscii = FW_DCC_MSG_ASCII;
inline constexpr std::uint32_t kDccCount = FW_DCC_COUNT;
inline constexpr std::uint32_t kDccCountBase = FW_DCC_COUNT_BASE;
inline constexpr std::uint32_t kRegsUserCpsr = FW_REGS_USER_CPSR;

// stages_*: the arguments of one call and the program's results.
inline constexpr unsigned kStagesRounds = FW_STAGES_ROUNDS;
inline constexpr unsigned kStagesPerRound = 4;
inline constexpr const char* kStageNames[kStagesPerRound] = {"stage_a", "stage_b", "stage_c", "stage_d"};
constexpr std::uint32_t StagesArg(unsigned stage, unsigned round, unsigned k) {
    return k == 0 ? round : FW_STAGES_ARG(stage, k);
}
constexpr std::uint32_t StageReturn(unsigned stage, std::uint32_t r, std::uint32_t b, std::uint32_t c,
                                    std::uint32_t d) {
    switch (stage) {
        case 0: return FW_STAGE_A(r, b, c, d);
        case 1: return FW_STAGE_B(r, b, c, d);
        case 2: return FW_STAGE_C(r, b, c, d);
        default: return FW_STAGE_D(r, b, c, d);
    }
}
constexpr std::uint32_t StagesDigest() {
    std::uint32_t digest = 0;
    for (unsigned round = 0; round < kStagesRounds; ++round)
        for (unsigned s = 0; s < kStagesPerRound; ++s)
            digest = FW_STAGES_MIX(
                digest, StageReturn(s, round, StagesArg(s, round, 1), StagesArg(s, round, 2), StagesArg(s, round, 3)));
    return digest;
}
inline constexpr std::uint32_t kStagesCalls = kStagesRounds * kStagesPerRound;

}  // namespace fw
#endif

#endif
