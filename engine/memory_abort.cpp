#include "engine/memory_abort.h"
#include "engine/state.h"

#include <iterator>

#include "engine/arm_opcodes.h"
#include "engine/registers.h"
#include "engine/scan_chain.h"

namespace engine {
namespace {

constexpr std::uint32_t kStoreR0 = arm::kStmdaR0 + arm::RegBit(0);  // STMDA r0, {r0}
constexpr int kStackReg = 13;
constexpr int kLinkReg = 14;

// The CPSR onto the bus through r0, a work register of the batches: the MRS
// executes two scans after it, and the store drives r0 on the third scan
// after the store. The PC is not corrected: the batches leave it anywhere,
// and the program's PC lives in the snapshot.
constexpr ScanStep kCpsrToBus[] = {
    // clang-format off
    {arm::kMrsR0Cpsr, 0},  // MRS r0, CPSR
    {arm::kNop, 0},
    {arm::kNop, 0},
    {kStoreR0, 0},         // STMDA r0, {r0}: at debug speed the data goes to the chain
    {arm::kNop, 0},
    {arm::kNop, 0},
    {arm::kNop, 0},        // captured: r0, the CPSR
    // clang-format on
};
constexpr int kCpsrCapture = 6;

constexpr std::uint32_t kLoadR0 = arm::kLdmiaR0 + arm::RegBit(0);  // LDMIA r0, {r0}

// The abort mode's r13, r14 and SPSR onto the bus, from another privileged
// mode, in one visit: r0 takes the abort mode's CPSR from the chain and
// MSR switches to it; each store drives its register on the third scan
// after it (the SPSR through r0); then the program's CPSR the same way. The
// rows marked Cpsr take the two CPSR values. Like the batches, it leaves
// the PC where it ends (the program's PC is in the snapshot) and r0 changed.
enum class Row { Word, AbortCpsr, ProgramCpsr };
struct BankStep {
    std::uint32_t word;
    Row row;
};
constexpr BankStep kAbortBankToBus[] = {
    // clang-format off
    {kLoadR0, Row::Word},         {arm::kNop, Row::Word}, {arm::kNop, Row::Word},
    {0, Row::AbortCpsr},          {arm::kNop, Row::Word},
    {arm::kMsrCpsrR0, Row::Word}, {arm::kNop, Row::Word}, {arm::kNop, Row::Word},
    {arm::kNop, Row::Word},       {arm::kNop, Row::Word},
    {arm::kStmdaR0 + arm::RegBit(13), Row::Word}, {arm::kNop, Row::Word}, {arm::kNop, Row::Word},
    {arm::kNop, Row::Word},       // captured: r13_abt
    {arm::kStmdaR0 + arm::RegBit(14), Row::Word}, {arm::kNop, Row::Word}, {arm::kNop, Row::Word},
    {arm::kNop, Row::Word},       // captured: r14_abt
    {arm::kMrsR0Spsr, Row::Word}, {arm::kNop, Row::Word}, {arm::kNop, Row::Word},
    {arm::kStmdaR0 + arm::RegBit(0), Row::Word}, {arm::kNop, Row::Word}, {arm::kNop, Row::Word},
    {arm::kNop, Row::Word},       // captured: SPSR_abt
    {kLoadR0, Row::Word},         {arm::kNop, Row::Word}, {arm::kNop, Row::Word},
    {0, Row::ProgramCpsr},        {arm::kNop, Row::Word},
    {arm::kMsrCpsrR0, Row::Word}, {arm::kNop, Row::Word}, {arm::kNop, Row::Word},
    {arm::kNop, Row::Word},       {arm::kNop, Row::Word},
    // clang-format on
};
constexpr int kR13Capture = 13;
constexpr int kR14Capture = 17;
constexpr int kSpsrCapture = 24;

struct AbortBank {
    bool armed = false;   // taken since the last stop or register write
    bool kept = false;    // r13, r14 and spsr hold the program's values
    bool marked = false;  // SPSR_abt holds kSpsrMark's value for this transfer
    std::uint32_t r13 = 0;
    std::uint32_t r14 = 0;
    std::uint32_t spsr = 0;
};
AbortBank g_abortBank;

std::uint32_t ProgramCpsr() { return g_regSnapshot[kRegCpsr] & ~arm::kPsrThumb; }
std::uint32_t ProgramMode() { return g_regSnapshot[kRegCpsr] & arm::kPsrModeMask; }

// A program stopped in abort mode gives the abort entry nothing to change
// in the CPSR: the entry shows in SPSR_abt, which it sets to the CPSR. Where
// the program's SPSR_abt already equals its CPSR (an abort taken in abort
// mode), a transfer runs with this flag of it flipped, so that the entry
// cannot go unseen.
constexpr std::uint32_t kSpsrMark = 1u << 28;  // V
std::uint32_t MarkedSpsr() { return ProgramCpsr() ^ kSpsrMark; }

void KeepAbortBank() {
    g_abortBank = AbortBank{};
    g_abortBank.armed = true;
    // r0..r7 are work registers of the transfer that follows: not kept.
    if (ProgramMode() == arm::kModeAbt) {
        g_abortBank.r13 = g_regSnapshot[kStackReg];
        g_abortBank.r14 = g_regSnapshot[kLinkReg];
        ArmGetReg(kRegSpsr, &g_abortBank.spsr);
    } else {
        const std::uint32_t abortCpsr = (ProgramCpsr() & ~arm::kPsrModeMask) | arm::kModeAbt;
        std::uint32_t bus[std::size(kAbortBankToBus)] = {};
        SelectChain1();
        for (std::size_t i = 0; i < std::size(kAbortBankToBus); ++i) {
            const BankStep& step = kAbortBankToBus[i];
            const std::uint32_t word = step.row == Row::AbortCpsr     ? abortCpsr
                                       : step.row == Row::ProgramCpsr ? ProgramCpsr()
                                                                      : step.word;
            bus[i] = ScanChain1(word, 0);
        }
        g_abortBank.r13 = bus[kR13Capture];
        g_abortBank.r14 = bus[kR14Capture];
        g_abortBank.spsr = bus[kSpsrCapture];
    }
    g_abortBank.kept = true;
}

// After the batches of a program stopped in abort mode: true when SPSR_abt
// shows an abort entry; SPSR_abt is the program's again either way (r13 and
// r14 are the snapshot's, which the next run puts back).
bool AbortTakenInAbortMode() {
    if (ProgramMode() != arm::kModeAbt || !g_abortBank.kept) return false;
    std::uint32_t spsr = 0;
    ArmGetReg(kRegSpsr, &spsr);
    const bool aborted = spsr != (g_abortBank.marked ? MarkedSpsr() : g_abortBank.spsr);
    if (aborted || g_abortBank.marked) ArmSetReg(kRegSpsr, g_abortBank.spsr, 1);
    g_abortBank.marked = false;
    return aborted;
}

}  // namespace

void AbortGuardArm() {
    if (!g_abortBank.armed) KeepAbortBank();
    if (ProgramMode() == arm::kModeAbt && g_abortBank.kept && g_abortBank.spsr == ProgramCpsr() &&
        !g_abortBank.marked) {
        ArmSetReg(kRegSpsr, MarkedSpsr(), 1);
        g_abortBank.marked = true;
    }
}

bool AbortTakenAndUndone() {
    std::uint32_t bus[std::size(kCpsrToBus)] = {};
    SelectChain1();
    ScanSequence(kCpsrToBus, bus);
    const std::uint32_t cpsr = bus[kCpsrCapture];
    // Nothing in the batches writes the CPSR: any change is the abort entry
    // (mode, and the IRQ mask it sets).
    if (cpsr == ProgramCpsr()) return AbortTakenInAbortMode();
    if ((cpsr & arm::kPsrModeMask) != arm::kModeAbt) return false;  // not an abort entry; nothing of ours to undo
    // In abort mode now: r13, r14 and the SPSR are the abort mode's own
    // (the write batches after the abort loaded r13 and r14 too).
    if (g_abortBank.kept) {
        ArmSetReg(kStackReg, g_abortBank.r13, 1);
        ArmSetReg(kLinkReg, g_abortBank.r14, 1);
        ArmSetReg(kRegSpsr, g_abortBank.spsr, 1);
    }
    ArmSetReg(kRegCpsr, ProgramCpsr(), 1);
    g_abortBank.marked = false;
    return true;
}

void AbortGuardForget() { g_abortBank = AbortBank{}; }

}  // namespace engine
