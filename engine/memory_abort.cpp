#include "engine/memory_abort.h"
#include "engine/state.h"

#include "engine/arm_opcodes.h"
#include "engine/registers.h"
#include "engine/scan_chain.h"
#include "engine/sequence.h"

namespace engine {
namespace {

// The CPSR onto the bus through r0, a work register of the batches. The PC
// is not corrected: the batches leave it anywhere, and the program's PC
// lives in the snapshot. Captured: the CPSR.
constexpr auto kCpsrToBus = Join(PsrToR0(arm::kMrsR0Cpsr),  // MRS r0, CPSR
                                 StoreToBus(arm::kStoreR0)); // STMDA r0, {r0}

// A mode switch: r0 takes a CPSR from the chain and MSR moves it into the
// CPSR. Like the batches, it leaves the PC where it ends and r0 changed.
constexpr auto kCpsrFromBus = Join(LoadFromBus(arm::kLoadR0),     // LDMIA r0, {r0}: the CPSR
                                   PsrFromR0(arm::kMsrCpsrR0));   // MSR CPSR_fsxc, r0

// In abort mode, from another privileged mode: r13, r14 and the SPSR onto
// the bus (the SPSR through r0). Captured in that order.
constexpr auto kAbortBankToBus = Join(kCpsrFromBus,                              // into abort mode
                                      StoreToBus(arm::StoreReg(kRegSp)),      // STMDA r0, {r13}
                                      StoreToBus(arm::StoreReg(kRegLr)),       // STMDA r0, {r14}
                                      PsrToR0(arm::kMrsR0Spsr),                  // MRS r0, SPSR
                                      StoreToBus(arm::kStoreR0));                // STMDA r0, {r0}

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
constexpr std::uint32_t kSpsrMark = arm::kPsrV;
std::uint32_t MarkedSpsr() { return ProgramCpsr() ^ kSpsrMark; }

void KeepAbortBank() {
    g_abortBank = AbortBank{};
    g_abortBank.armed = true;
    // r0..r7 are work registers of the transfer that follows: not kept.
    if (ProgramMode() == arm::kModeAbt) {
        g_abortBank.r13 = g_regSnapshot[kRegSp];
        g_abortBank.r14 = g_regSnapshot[kRegLr];
        ArmGetReg(kRegSpsr, &g_abortBank.spsr);
    } else {
        const std::uint32_t abortCpsr = (ProgramCpsr() & ~arm::kPsrModeMask) | arm::kModeAbt;
        // One visit: into abort mode, its registers out, back to the program's mode.
        std::uint32_t bus[3] = {};  // r13, r14, SPSR
        SelectChain1();
        ScanSequence(kAbortBankToBus, {.data = abortCpsr}, bus);
        ScanSequence(kCpsrFromBus, {.data = ProgramCpsr()});
        g_abortBank.r13 = bus[0];
        g_abortBank.r14 = bus[1];
        g_abortBank.spsr = bus[2];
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
    std::uint32_t cpsr = 0;
    SelectChain1();
    ScanSequence(kCpsrToBus, {}, &cpsr);
    // Nothing in the batches writes the CPSR: any change is the abort entry
    // (mode, and the IRQ mask it sets).
    if (cpsr == ProgramCpsr()) return AbortTakenInAbortMode();
    if ((cpsr & arm::kPsrModeMask) != arm::kModeAbt) return false;  // not an abort entry; nothing of ours to undo
    // In abort mode now: r13, r14 and the SPSR are the abort mode's own
    // (the write batches after the abort loaded r13 and r14 too).
    if (g_abortBank.kept) {
        ArmSetReg(kRegSp, g_abortBank.r13, 1);
        ArmSetReg(kRegLr, g_abortBank.r14, 1);
        ArmSetReg(kRegSpsr, g_abortBank.spsr, 1);
    }
    ArmSetReg(kRegCpsr, ProgramCpsr(), 1);
    g_abortBank.marked = false;
    return true;
}

void AbortGuardForget() { g_abortBank = AbortBank{}; }

}  // namespace engine
