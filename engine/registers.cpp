// Single-register access in debug state, one table per sequence shape.
//
// Data that a store drives onto the bus is captured by the third scan after
// the store, and data for a load is scanned in as the third scan after the
// load. Each sequence ends with the PC correction that takes back the words
// it fed, so that the next one finds the fetches where this one did.
#include "engine/registers.h"
#include "engine/state.h"

#include "engine/arm_opcodes.h"
#include "engine/halt.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/sequence.h"

namespace engine {
namespace {

// rn onto the bus. The store is fetched three instructions before the
// program's PC, so that r15 stores as the program's PC; the other
// registers come out the same way.
constexpr auto kReadCoreReg = WithPcCorrections(Join(
    BackHome(arm::kPcStoreAhead - kHomeBehindPc),  // SUB pc, pc, #16
    StoreToBus(0, Bus::Given),                     // STMDA r0, {rn}; captured: rn
    BackHome()));                                  // SUB pc, pc, #12
constexpr std::size_t kReadStoreRow = 3;
static_assert(kReadCoreReg[kReadStoreRow].bus == Bus::Given);
static_assert(PositionAfter(kReadCoreReg, kReadStoreRow) + arm::kPcStoreAhead == kHomeBehindPc,
              "the store of r15 shows the program's PC");
static_assert(kReadCoreReg[0].word == arm::SubPcPc(16) && kReadCoreReg[7].word == arm::SubPcPc(12));

// A status register onto the bus through r0: r0 saved, MRS, the status
// register stored. Captured: r0, then the status register.
constexpr auto kPsrToBus = Join(StoreToBus(arm::kStoreR0),  // STMDA r0, {r0}
                                PsrToR0(0, Bus::Given),     // MRS r0, CPSR or SPSR
                                StoreToBus(arm::kStoreR0)); // STMDA r0, {r0}
// ... and r0 put back, taking back the 12 instructions fed.
constexpr auto kPsrReadEnd = WithPcCorrections(Join(LoadFromBus(arm::kLoadR0),  // LDMIA r0, {r0}
                                                    BackHome()),                 // SUB pc, pc, #56
                                               PositionAfter(kPsrToBus));
static_assert(kPsrReadEnd[5].word == arm::SubPcPc(56));

// rn (r0..r14) from the bus: LDMIA r0, {rn}, the value three scans later.
constexpr auto kWriteCoreReg = WithPcCorrections(Join(LoadFromBus(0, Bus::Given), BackHome()));
static_assert(kWriteCoreReg[5].word == arm::SubPcPc(20));
static_assert(PositionAfter(kWriteCoreReg) == 0, "a register write leaves the fetches where it found them");

// The PC from the bus: the load restarts the fetches at the new PC, and
// the correction puts them one instruction before it.
constexpr auto kWritePc = WithPcCorrections(Join(LoadFromBus(arm::LoadReg(kRegPc), Bus::Fetch, Bus::LoadPc),
                                                 BackHome()));
static_assert(kWritePc[5].word == arm::SubPcPc(12));

// A status register from the bus through r0: LDMIA r0, {r0}, then MSR.
constexpr auto kWritePsr = WithPcCorrections(Join(LoadFromBus(arm::kLoadR0),   // LDMIA r0, {r0}
                                                  PsrFromR0(0, Bus::Given),    // MSR CPSR or SPSR_fsxc, r0
                                                  BackHome()));                // SUB pc, pc, #40
static_assert(kWritePsr[10].word == arm::SubPcPc(40));

// r0 in Thumb state, for the core back in Thumb state while it resumes; no
// correction (the resume sets the PC next).
constexpr auto kThumbWriteR0 = ThumbR0FromBus();

// The instruction that moves register `index` between r0's address and
// the bus (a status register to or from r0).
std::uint32_t StoreInstruction(int index) {
    if (index == kRegCpsr) return arm::kMrsR0Cpsr;
    if (index == kRegSpsr) return arm::kMrsR0Spsr;
    return arm::StoreReg(static_cast<unsigned>(index));
}

std::uint32_t LoadInstruction(int index) {
    if (index == kRegCpsr) return arm::kMsrCpsrR0;
    if (index == kRegSpsr) return arm::kMsrSpsrR0;
    return arm::LoadReg(static_cast<unsigned>(index));
}

// The mode whose registers are those of `mode`: user registers are reached
// through system mode, which shares them and keeps the core privileged
// while the engine works in it.
std::uint32_t AccessMode(std::uint32_t mode) { return mode == arm::kModeUsr ? arm::kModeSys : mode; }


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

std::int32_t ArmGetReg(int index, std::uint32_t* out) {
    if (!ValidRegIndex(index)) return kErrParam;
    std::uint32_t value = 0;
    SelectChain1();
    if (index < kRegCpsr) {
        ScanSequence(kReadCoreReg, {.instruction = StoreInstruction(index)}, &value);
    } else {
        std::uint32_t bus[2] = {};  // r0, the status register
        ScanSequence(kPsrToBus, {.instruction = StoreInstruction(index)}, bus);
        ScanSequence(kPsrReadEnd, {.data = bus[0]});
        value = bus[1];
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
        if (index != 0) return kThumbFormR0Only;
        SelectChain1();
        ScanSequence(kThumbWriteR0, {.data = value});
        return kOk;
    }
    if (!ValidRegIndex(index)) return kErrParam;
    // The state to resume in comes from g_haltedInArm, never from the T bit.
    if (index == kRegCpsr) value &= ~arm::kPsrThumb;
    SelectChain1();
    const SequenceArgs args = {.instruction = LoadInstruction(index), .data = value};
    if (index >= kRegCpsr) {
        ScanSequence(kWritePsr, args);
    } else if (index == kRegPc) {
        ScanSequence(kWritePc, args);
        SetSnapshotPc(value);
    } else {
        ScanSequence(kWriteCoreReg, args);
    }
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
