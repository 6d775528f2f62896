// The register snapshot of the current mode and the session-checked register
// operations. While the core is halted the snapshot is the program's view:
// the core's registers are work registers of the engine (r0 carries every
// status transfer and mode switch, the memory batches load their own
// values), and a run writes every snapshot word back.
#include "engine/arm_opcodes.h"
#include "engine/memory_abort.h"
#include "engine/halt.h"
#include "engine/registers.h"
#include "engine/result_codes.h"
#include "engine/session_state.h"
#include "engine/state.h"

namespace engine {

std::uint32_t g_regSnapshot[kSnapshotWords] = {};

void SetSnapshotPc(std::uint32_t pc) { g_regSnapshot[kRegPc] = pc; }

namespace {


std::uint32_t StoppedMode() { return g_regSnapshot[kRegCpsr] & arm::kPsrModeMask; }

// True when `mode`'s register `index` is the one the snapshot holds for the
// mode the core stopped in. Those are served from and written into the
// snapshot, because the snapshot is what the next run puts back.
bool InSnapshot(std::uint32_t mode, int index) { return index < kRegSpsr && !BankedAway(mode, StoppedMode(), index); }

}  // namespace

SnapshotResult ArmSaveRegs() {
    if (!IsHalted()) return SnapshotResult::kNotHalted;
    AbortGuardForget();  // a new stop: the abort mode's registers are the program's again
    for (int index = 0; index <= kRegPc; ++index) g_regSnapshot[index] = CoreReg(index);
    // A Thumb stop at a halfword address: the core's PC goes word aligned,
    // the snapshot keeps the halfword address to resume at.
    const std::uint32_t pc = g_regSnapshot[kRegPc];
    const bool realigned = (pc & ~arm::kWordAlign) != 0;
    if (realigned) SetCoreReg(kRegPc, pc & arm::kWordAlign);
    g_regSnapshot[kRegCpsr] = CoreReg(kRegCpsr);
    if (realigned) SetSnapshotPc((pc & arm::kWordAlign) + arm::kThumbWidth);
    return SnapshotResult::kOk;
}

SnapshotResult ArmRestoreRegs() {
    if (!IsHalted()) return SnapshotResult::kNotHalted;
    // The CPSR first: it goes through r0 and sets the mode whose registers
    // follow. r0 last, so that it keeps its snapshot value.
    for (int index = kRegCpsr; index >= 0; --index) SetCoreReg(index, g_regSnapshot[index]);
    return SnapshotResult::kOk;
}

RegResult TargetReadReg(std::uint32_t mode, int index, std::uint32_t* out, int keepLowRegs) {
    if (!IsHalted()) return RegResult::kErrState;
    if (!ValidRegIndex(index) || !ValidModeArg(mode) || !out) return RegResult::kErrParam;
    if (InSnapshot(mode, index)) {
        *out = g_regSnapshot[index];
        return RegResult::kOk;
    }
    // The SPSR has no snapshot word: it is read live (0 in user and system
    // mode, which have none); so are registers banked away from the stop.
    return ArmGetModeReg(mode, index, out, keepLowRegs);
}

RegResult TargetWriteReg(std::uint32_t mode, int index, std::uint32_t value) {
    if (!IsHalted()) return RegResult::kErrState;
    if (!ValidRegIndex(index) || !ValidModeArg(mode)) return RegResult::kErrParam;
    // r13, r14, the status registers: possibly the abort mode's, which a
    // transfer keeps to undo a data abort.
    if (index >= kFirstBanked && index != kRegPc) AbortGuardForget();
    if (index == kRegSpsr) return ArmSetModeReg(mode, index, value);
    if (!InSnapshot(mode, index)) return ArmSetModeReg(mode, index, value);
    RegResult result = RegResult::kOk;
    if (index == kRegCpsr) {
        // Mode bits the core does not implement would leave it in no mode
        // at all: refused, nothing written.
        const std::uint32_t newMode = value & arm::kPsrModeMask;
        if (newMode == 0 || !ValidModeArg(newMode)) return RegResult::kErrParam;
        const bool modeChanges = ((value ^ g_regSnapshot[kRegCpsr]) & arm::kPsrModeMask) != 0;
        // A mode change swaps the banked registers under the snapshot: the
        // old mode's keep the program's values (the memory batches may have
        // left their own there), and the snapshot takes the new mode's, so
        // that the next run does not write one mode's r13/r14 into another's.
        if (modeChanges)
            for (int banked = kFirstFiqBanked; banked < kRegPc; ++banked) SetCoreReg(banked, g_regSnapshot[banked]);
        const std::uint32_t r0 = CoreReg(0);
        result = ArmSetReg(index, value, 1);
        SetCoreReg(0, r0);
        if (modeChanges)
            for (int banked = kFirstFiqBanked; banked < kRegPc; ++banked) g_regSnapshot[banked] = CoreReg(banked);
    } else {
        result = ArmSetReg(index, value, 1);
    }
    g_regSnapshot[index] = CoreReg(index);
    // The CPSR as the core now holds it: a write the core did not take
    // (the T bit is never written) is not reported as done.
    if (index == kRegCpsr && result == RegResult::kOk &&
        ((g_regSnapshot[kRegCpsr] ^ value) & arm::kPsrImplemented) != 0)
        return RegResult::kErrNotTaken;
    return result;
}

void SetResumePc(std::uint32_t value) {
    // A Thumb core ignores bit 0 of its PC; kept, it would send the resume's
    // BX into ARM state (a Thumb symbol's value has it set).
    SetSnapshotPc(g_haltedInArm == 0 ? value & ~arm::kThumbAddressBit : value);
}

void RegistersResetForTest() {
    for (auto& word : g_regSnapshot) word = 0;
}

void SetSnapshotWordForTest(int index, std::uint32_t value) {
    if (index >= 0 && index < kSnapshotWords) g_regSnapshot[index] = value;
}

}  // namespace engine
