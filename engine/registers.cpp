// Single-register access in debug state.
//
// The pattern of every sequence here: data that a store drives onto the bus
// is captured by the third scan after the store, and data for a load is
// scanned in as the third scan after the load. The fetch-address counter
// keeps counting in debug state, so each sequence ends with a PC correction
// that takes back the words it fed.
#include "engine/registers.h"
#include "engine/state.h"

#include "engine/arm_opcodes.h"
#include "engine/halt.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"

namespace engine {
namespace {

constexpr std::array<std::uint32_t, kInstrTableSize> MakeInstrTable() {
    std::array<std::uint32_t, kInstrTableSize> t{};
    for (unsigned n = 0; n <= kRegPc; ++n) {
        t[n] = arm::kStmdaR0 + arm::RegBit(n);
        t[kInstrLoadBase + n] = arm::kLdmiaR0 + arm::RegBit(n);
    }
    t[kRegCpsr] = arm::kMrsR0Cpsr;
    t[kRegSpsr] = arm::kMrsR0Spsr;
    t[kInstrLoadBase + kRegCpsr] = arm::kMsrCpsrR0;
    t[kInstrLoadBase + kRegSpsr] = arm::kMsrSpsrR0;
    return t;
}

constexpr std::uint32_t kStoreR0 = arm::kStmdaR0 + arm::RegBit(0);  // STMDA r0, {r0}
constexpr std::uint32_t kLoadR0 = arm::kLdmiaR0 + arm::RegBit(0);   // LDMIA r0, {r0}

// PC corrections, one per sequence shape: each takes back the words the
// sequence fed, so the PC reads the same before and after.
constexpr int kAdjustBeforeRead = -16;
constexpr int kAdjustAfterRead = -12;
constexpr int kAdjustAfterPsrRead = -56;
constexpr int kAdjustAfterPcWrite = -12;
constexpr int kAdjustAfterPsrWrite = -40;
constexpr int kAdjustAfterRegWrite = -20;

// A store's data reaches the bus on the third scan after the store.
std::uint32_t StoreAndCapture(std::uint32_t store) {
    ScanChain1(store, 0);
    ScanChain1(arm::kNop, 0);
    ScanChain1(arm::kNop, 0);
    return ScanChain1(arm::kNop, 0);
}

// A load takes its data from the third scan after the load.
void LoadFromBus(std::uint32_t load, std::uint32_t value) {
    ScanChain1(load, 0);
    ScanChain1(arm::kNop, 0);
    ScanChain1(arm::kNop, 0);
    ScanChain1(value, 0);
    ScanChain1(arm::kNop, 0);
}

// The mode whose registers are those of `mode`: user registers are reached
// through system mode, which shares them and keeps the core privileged
// while the engine works in it.
std::uint32_t AccessMode(std::uint32_t mode) { return mode == arm::kModeUsr ? arm::kModeSys : mode; }

constexpr int kFirstFiqBanked = 8;  // r8..r14 banked in fiq mode
constexpr int kFirstBanked = 13;    // r13, r14 banked in every privileged mode

bool HasSpsr(std::uint32_t mode) { return mode != arm::kModeUsr && mode != arm::kModeSys; }

// Runs `access` in mode `mode`, switching the core's mode around it when the
// register is banked away from the mode in force. r0 carries the CPSR of the
// switch, so r0..r7 are saved and put back around it when `keepLowRegs`.
// `access(false)` is asked for an SPSR that the mode does not have.
template <typename Access>
std::int32_t InMode(std::uint32_t mode, int index, int keepLowRegs, Access access) {
    if (!ValidRegIndex(index) || !ValidModeArg(mode)) return kErrParam;
    std::uint32_t cpsr = 0;
    ArmGetReg(kRegCpsr, &cpsr);
    const std::uint32_t current = cpsr & arm::kPsrModeMask;
    // User and system mode have no SPSR: there is nothing to reach.
    if (index == kRegSpsr && !HasSpsr(mode ? mode : current)) return access(false);
    if (!BankedAway(mode, current, index)) return access(true);
    // In debug state the core changes mode from any mode into any other,
    // user mode included, so every bank is reached the same way.
    std::uint32_t low[kLowRegs] = {};
    if (keepLowRegs)
        for (int r = 0; r < kLowRegs; ++r) ArmGetReg(r, &low[r]);
    ArmSetReg(kRegCpsr, (cpsr & ~arm::kPsrModeMask) | AccessMode(mode), 1);
    const std::int32_t result = access(true);
    ArmSetReg(kRegCpsr, cpsr, 1);
    if (keepLowRegs)
        for (int r = 0; r < kLowRegs; ++r) ArmSetReg(r, low[r], 1);
    return result;
}

}  // namespace

bool ValidRegIndex(int index) { return index >= 0 && index < kRegCount; }

bool ValidModeArg(std::uint32_t mode) {
    switch (mode) {
        case 0:
        case arm::kModeUsr:
        case arm::kModeFiq:
        case arm::kModeIrq:
        case arm::kModeSvc:
        case arm::kModeAbt:
        case arm::kModeUnd:
        case arm::kModeSys: return true;
        default: return false;
    }
}

// True when register `index` of mode `mode` is a different physical register
// from the one the core sees in mode `current`. The CPSR is one register
// whatever the mode; r0..r7 and the PC are never banked.
bool BankedAway(std::uint32_t mode, std::uint32_t current, int index) {
    if (mode == 0 || index < kFirstFiqBanked || index == kRegPc || index == kRegCpsr) return false;
    if (index < kFirstBanked) return (mode == arm::kModeFiq) != (current == arm::kModeFiq);
    if (index == kRegSpsr) return mode != current;
    return AccessMode(mode) != AccessMode(current);
}

const std::array<std::uint32_t, kInstrTableSize> g_instrTable = MakeInstrTable();

std::int32_t ArmGetReg(int index, std::uint32_t* out) {
    if (!ValidRegIndex(index)) return kErrParam;
    std::uint32_t value = 0;
    SelectChain1();
    if (index < kRegCpsr) {
        ArmAdjustPC(kAdjustBeforeRead);
        ScanChain1(arm::kNop, 0);
        ScanChain1(arm::kNop, 0);
        value = StoreAndCapture(g_instrTable[index]);
        ArmAdjustPC(kAdjustAfterRead);
        ScanChain1(arm::kNop, 0);
        ScanChain1(arm::kNop, 0);
    } else {
        // The status register reaches the bus through r0, which is saved
        // first and loaded back afterwards.
        const std::uint32_t r0 = StoreAndCapture(kStoreR0);
        ScanChain1(g_instrTable[index], 0);
        ScanChain1(arm::kNop, 0);
        ScanChain1(arm::kNop, 0);
        value = StoreAndCapture(kStoreR0);
        LoadFromBus(kLoadR0, r0);
        ArmAdjustPC(kAdjustAfterPsrRead);
        ScanChain1(arm::kNop, 0);
        ScanChain1(arm::kNop, 0);
        // The debug sequences always run in ARM state; show the state the
        // core was stopped in.
        if (index == kRegCpsr) {
            if (g_haltedInArm)
                value &= ~arm::kPsrThumb;
            else
                value |= arm::kPsrThumb;
        }
    }
    if (out) *out = value;
    return kOk;
}

std::int32_t ArmSetReg(int index, std::uint32_t value, int armState) {
    if (!armState) {
        // Thumb form, for the core back in Thumb state while it resumes.
        if (index != 0) return kThumbFormR0Only;
        SelectChain1();
        ScanChain1(arm::kThumbLdmiaR0R0, 0);
        ScanChain1(arm::kThumbNop, 0);
        ScanChain1(arm::kThumbNop, 0);
        ScanChain1(value, 0);
        ScanChain1(arm::kThumbNop, 0);
        return kOk;
    }
    if (!ValidRegIndex(index)) return kErrParam;
    // The state to resume in comes from g_haltedInArm, never from the T bit.
    if (index == kRegCpsr) value &= ~arm::kPsrThumb;
    SelectChain1();
    const bool psr = index >= kRegCpsr;
    if (psr) LoadFromBus(kLoadR0, value);
    ScanChain1(g_instrTable[kInstrLoadBase + index], 0);
    ScanChain1(arm::kNop, 0);
    ScanChain1(arm::kNop, 0);
    ScanChain1(psr ? arm::kNop : value, 0);
    ScanChain1(arm::kNop, 0);
    if (index == kRegPc) {
        ArmAdjustPC(kAdjustAfterPcWrite);
        SetSnapshotPc(value);
    } else {
        ArmAdjustPC(psr ? kAdjustAfterPsrWrite : kAdjustAfterRegWrite);
    }
    ScanChain1(arm::kNop, 0);
    ScanChain1(arm::kNop, 0);
    return kOk;
}

std::int32_t ArmGetModeReg(std::uint32_t mode, int index, std::uint32_t* out, int keepLowRegs) {
    return InMode(mode, index, keepLowRegs, [&](bool exists) {
        if (exists) return ArmGetReg(index, out);
        if (out) *out = 0;
        return kOk;
    });
}

std::int32_t ArmSetModeReg(std::uint32_t mode, int index, std::uint32_t value) {
    return InMode(mode, index, 1, [&](bool exists) { return exists ? ArmSetReg(index, value, 1) : kOk; });
}

}  // namespace engine
