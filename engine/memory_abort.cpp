#include "engine/memory_abort.h"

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
    {arm::kMrsR0Cpsr, 0},  // MRS r0, CPSR
    {arm::kNop, 0},
    {arm::kNop, 0},
    {kStoreR0, 0},         // STMDA r0, {r0}: at debug speed the data goes to the chain
    {arm::kNop, 0},
    {arm::kNop, 0},
    {arm::kNop, 0},        // captured: r0, the CPSR
};
constexpr int kCpsrCapture = 6;

struct AbortBank {
    bool armed = false;  // taken since the last stop or register write
    bool kept = false;   // r13, r14 and spsr hold the program's values
    std::uint32_t r13 = 0;
    std::uint32_t r14 = 0;
    std::uint32_t spsr = 0;
};
AbortBank g_abortBank;

std::uint32_t ProgramCpsr() { return g_regSnapshot[kRegCpsr] & ~arm::kPsrThumb; }
std::uint32_t ProgramMode() { return g_regSnapshot[kRegCpsr] & arm::kPsrModeMask; }

}  // namespace

void AbortGuardArm()
{
    if (g_abortBank.armed)
        return;
    g_abortBank = AbortBank{};
    g_abortBank.armed = true;
    if (ProgramMode() == arm::kModeUsr)
        return;
    // r0..r7 are work registers of the transfer that follows: not kept.
    if (ProgramMode() == arm::kModeAbt) {
        g_abortBank.r13 = g_regSnapshot[kStackReg];
        g_abortBank.r14 = g_regSnapshot[kLinkReg];
        ArmGetReg(kRegSpsr, &g_abortBank.spsr);
    } else {
        ArmGetModeReg(arm::kModeAbt, kStackReg, &g_abortBank.r13, 0);
        ArmGetModeReg(arm::kModeAbt, kLinkReg, &g_abortBank.r14, 0);
        ArmGetModeReg(arm::kModeAbt, kRegSpsr, &g_abortBank.spsr, 0);
    }
    g_abortBank.kept = true;
}

bool AbortTakenAndUndone()
{
    std::uint32_t bus[std::size(kCpsrToBus)] = {};
    SelectChain1();
    ScanSequence(kCpsrToBus, bus);
    const std::uint32_t cpsr = bus[kCpsrCapture];
    // Nothing in the batches writes the CPSR: any change is the abort entry
    // (mode, and the IRQ mask it sets).
    if (cpsr == ProgramCpsr())
        return false;
    if ((cpsr & arm::kPsrModeMask) != arm::kModeAbt)
        return false;  // not an abort entry; nothing of ours to undo
    // In abort mode now: r13, r14 and the SPSR are the abort mode's own
    // (the write batches after the abort loaded r13 and r14 too).
    if (g_abortBank.kept) {
        ArmSetReg(kStackReg, g_abortBank.r13, 1);
        ArmSetReg(kLinkReg, g_abortBank.r14, 1);
        ArmSetReg(kRegSpsr, g_abortBank.spsr, 1);
    }
    ArmSetReg(kRegCpsr, ProgramCpsr(), 1);
    return true;
}

void AbortGuardForget() { g_abortBank = AbortBank{}; }

}  // namespace engine
