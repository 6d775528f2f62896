#include "engine/units.h"

#include "engine/breakpoints.h"
#include "engine/halt.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/session_state.h"

namespace engine {

namespace {

// Control bits of a data access (ENABLE 8, nOPC 3, nRW 0). The mask takes
// RANGE, CHAIN, EXTERN, nTRANS and MAS out of the comparison: any size, any
// mode. nOPC = 1 (a data cycle) is always compared; nRW for a read or a
// write, not for either.
constexpr std::uint32_t kCtrlEnable = 0x100;
constexpr std::uint32_t kCtrlData = 0x08;   // nOPC = 1
constexpr std::uint32_t kCtrlWrite = 0x01;  // nRW = 1

constexpr int kUnitRegBase[kUnitCount] = {ARMICE_WP0_ADDR, ARMICE_WP1_ADDR};
// Offsets of the six registers from the unit's address register, in the
// order of UnitRegs: address, address mask, data, data mask, control mask,
// control value (written last: it arms the unit).
constexpr int kRegOffset[6] = {0, 1, 2, 3, 5, 4};
constexpr int kControlValueOffset = 4;

struct Lease {
    bool used = false;
    UnitRegs regs{};
};

Lease g_lease[kUnitCount];
// Unit 0's address register holds a lease's address since the last resume.
bool g_unit0Overwritten = false;
std::int32_t g_entryReason = kStopNone;  // seen by the last ArmEnterDebug
std::int32_t g_stopReason = kStopNone;

bool ValidUnit(int unit) { return unit >= 0 && unit < kUnitCount; }

// Unit 0 serves the hardware breakpoint, unit 1 the software breakpoints.
bool UnitInUse(int unit) { return unit == 0 ? HardwareBreakSet() : SoftwareBreaksRecorded(); }

void WriteUnit(int unit, const UnitRegs& r) {
    const std::uint32_t values[6] = {r.address, r.addressMask, r.data, r.dataMask, r.controlMask, r.control};
    for (int i = 0; i < 6; ++i) SetICEReg(kUnitRegBase[unit] + kRegOffset[i], values[i]);
}

std::int32_t TakeUnit(int unit, const UnitRegs& regs) {
    if (!IsHalted()) return kErrState;
    if (UnitInUse(unit)) return kErrUnitBusy;
    g_lease[unit].used = true;
    g_lease[unit].regs = regs;
    return kOk;
}

}  // namespace

std::uint32_t BlockMask(std::uint32_t address, std::uint32_t length) {
    const std::uint32_t last = address + (length - 1);
    std::uint32_t mask = 0;
    // Widen until first and last byte share the block.
    while ((address & ~mask) != (last & ~mask) && mask != 0xFFFFFFFF) mask = (mask << 1) | 1u;
    return mask;
}

std::int32_t UnitWatchSet(int unit, std::uint32_t address, std::uint32_t length, std::int32_t kind, bool useData,
                          std::uint32_t data, std::uint32_t dataMask) {
    if (!ValidUnit(unit) || length == 0 || (kind != kWatchRead && kind != kWatchWrite && kind != kWatchAccess))
        return kErrParam;
    if (address + (length - 1) < address) return kErrParam;  // past the end of the address space
    UnitRegs r{};
    r.addressMask = BlockMask(address, length);
    r.address = address & ~r.addressMask;
    r.data = useData ? data : 0;
    r.dataMask = useData ? dataMask : kWpMaskAll;
    r.control = kCtrlEnable | kCtrlData | (kind == kWatchWrite ? kCtrlWrite : 0);
    r.controlMask = kind == kWatchAccess ? kWpMaskOpc : kWpMaskOpcAndRw;
    return TakeUnit(unit, r);
}

std::int32_t UnitBreakSet(std::uint32_t address) {
    if ((address & 1u) != 0) return kErrParam;
    // As unit 0's hardware breakpoint: a fetch at the address, any word.
    const UnitRegs r{address, kWpAddrMaskBit0, 0, kWpMaskAll, kWpMaskOpc, kWpCtrlFetch};
    return TakeUnit(1, r);
}

std::int32_t UnitClear(int unit) {
    if (!ValidUnit(unit)) return kErrParam;
    if (!IsHalted()) return kErrState;
    g_lease[unit] = Lease{};
    return kOk;
}

bool UnitLeased(int unit) { return ValidUnit(unit) && g_lease[unit].used; }

bool UnitLeaseRegs(int unit, UnitRegs* out) {
    if (!UnitLeased(unit) || out == nullptr) return false;
    *out = g_lease[unit].regs;
    return true;
}

void UnitsAtResume(std::uint32_t breakpointControl) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (g_lease[unit].used) {
            WriteUnit(unit, g_lease[unit].regs);
            if (unit == 0) g_unit0Overwritten = true;
        } else {
            SetICEReg(kUnitRegBase[unit] + kControlValueOffset, breakpointControl);
        }
    }
}

void UnitsAfterStop(bool selfStopped) {
    if (g_unit0Overwritten) {
        SetHardwareBreak(HardwareBreakAddress());
        g_unit0Overwritten = false;
    }
    if (!selfStopped)
        g_entryReason = kStopRequest;
    else
        g_entryReason = FirstBreakpt() != 0 ? kStopWatchpoint : kStopBreakpoint;
}

void CommitStopReason() { g_stopReason = g_entryReason; }
void SetStopReason(std::int32_t reason) { g_stopReason = reason; }
std::int32_t UnitStopReason() { return g_stopReason; }

void UnitsForget() {
    for (auto& l : g_lease) l = Lease{};
}

void UnitsResetForTest() {
    UnitsForget();
    g_unit0Overwritten = false;
    g_entryReason = g_stopReason = kStopNone;
}

}  // namespace engine
