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

std::int32_t ArmSaveRegs() {
    if (!IsHalted()) return kNotHalted;
    AbortGuardForget();  // a new stop: the abort mode's registers are the program's again
    for (int index = 0; index <= kRegPc; ++index) ArmGetReg(index, &g_regSnapshot[index]);
    // A Thumb stop at a halfword address: the core's PC goes word aligned,
    // the snapshot keeps the halfword address to resume at.
    const std::uint32_t pc = g_regSnapshot[kRegPc];
    const bool realigned = (pc & ~arm::kWordAlign) != 0;
    if (realigned) ArmSetReg(kRegPc, pc & arm::kWordAlign, 1);
    ArmGetReg(kRegCpsr, &g_regSnapshot[kRegCpsr]);
    if (realigned) SetSnapshotPc((pc & arm::kWordAlign) + arm::kThumbWidth);
    return kOk;
}

std::int32_t ArmRestoreRegs() {
    if (!IsHalted()) return kNotHalted;
    // The CPSR first: it goes through r0 and sets the mode whose registers
    // follow. r0 last, so that it keeps its snapshot value.
    for (int index = kRegCpsr; index >= 0; --index) ArmSetReg(index, g_regSnapshot[index], 1);
    return kOk;
}

std::int32_t TargetReadReg(std::uint32_t mode, int index, std::uint32_t* out, int keepLowRegs) {
    if (!IsHalted()) return kErrState;
    if (!ValidRegIndex(index) || !ValidModeArg(mode) || !out) return kErrParam;
    if (InSnapshot(mode, index)) {
        *out = g_regSnapshot[index];
        return kOk;
    }
    // The SPSR has no snapshot word: it is read live (0 in user and system
    // mode, which have none); so are registers banked away from the stop.
    return ArmGetModeReg(mode, index, out, keepLowRegs);
}

std::int32_t TargetWriteReg(std::uint32_t mode, int index, std::uint32_t value) {
    if (!IsHalted()) return kErrState;
    if (!ValidRegIndex(index) || !ValidModeArg(mode)) return kErrParam;
    // r13, r14, the status registers: possibly the abort mode's, which a
    // transfer keeps to undo a data abort.
    if (index >= kFirstBanked && index != kRegPc) AbortGuardForget();
    if (index == kRegSpsr) return ArmSetModeReg(mode, index, value);
    if (!InSnapshot(mode, index)) return ArmSetModeReg(mode, index, value);
    std::int32_t result = kOk;
    if (index == kRegCpsr) {
        // Mode bits the core does not implement would leave it in no mode
        // at all: refused, nothing written.
        const std::uint32_t newMode = value & arm::kPsrModeMask;
        if (newMode == 0 || !ValidModeArg(newMode)) return kErrParam;
        const bool modeChanges = ((value ^ g_regSnapshot[kRegCpsr]) & arm::kPsrModeMask) != 0;
        // A mode change swaps the banked registers under the snapshot: the
        // old mode's keep the program's values (the memory batches may have
        // left their own there), and the snapshot takes the new mode's, so
        // that the next run does not write one mode's r13/r14 into another's.
        if (modeChanges)
            for (int banked = kFirstFiqBanked; banked < kRegPc; ++banked) ArmSetReg(banked, g_regSnapshot[banked], 1);
        std::uint32_t r0 = 0;
        ArmGetReg(0, &r0);
        result = ArmSetReg(index, value, 1);
        ArmSetReg(0, r0, 1);
        if (modeChanges)
            for (int banked = kFirstFiqBanked; banked < kRegPc; ++banked) ArmGetReg(banked, &g_regSnapshot[banked]);
    } else {
        result = ArmSetReg(index, value, 1);
    }
    ArmGetReg(index, &g_regSnapshot[index]);
    // The CPSR as the core now holds it: a write the core did not take
    // (the T bit is never written) is not reported as done.
    if (index == kRegCpsr && result == kOk && ((g_regSnapshot[kRegCpsr] ^ value) & arm::kPsrImplemented) != 0)
        return kErrNotTaken;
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
