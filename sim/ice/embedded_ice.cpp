#include "sim/ice/embedded_ice.h"

namespace sim {
namespace {

constexpr unsigned kAddressShift = 32;
constexpr std::uint64_t kAddressBits = 0x1F;
constexpr unsigned kRwShift = 37;

enum WatchpointField : unsigned {
    kFieldAddress = 0,
    kFieldAddressMask,
    kFieldData,
    kFieldDataMask,
    kFieldControl,
    kFieldControlMask,
    kFieldCount,
};

// Finds the watchpoint field a register number names; false when none.
bool WatchpointFieldOf(unsigned reg, unsigned* unit, unsigned* field) {
    for (unsigned u = 0; u < 2; ++u) {
        const unsigned base = u == 0 ? kIceWp0Base : kIceWp1Base;
        if (reg >= base && reg < base + kFieldCount) {
            *unit = u;
            *field = reg - base;
            return true;
        }
    }
    return false;
}

std::uint32_t* FieldOf(WatchpointRegs& w, unsigned field) {
    switch (field) {
        case kFieldAddress: return &w.address;
        case kFieldAddressMask: return &w.address_mask;
        case kFieldData: return &w.data;
        case kFieldDataMask: return &w.data_mask;
        case kFieldControl: return &w.control;
        default: return &w.control_mask;
    }
}

std::uint32_t FieldWidthMask(unsigned field) {
    if (field == kFieldControl) return kWpCtrlValueBits;
    if (field == kFieldControlMask) return kWpCtrlMaskBits;
    return 0xFFFFFFFF;
}

}  // namespace

void EmbeddedIce::Reset() { *this = EmbeddedIce(); }

std::uint32_t EmbeddedIce::ReadRegister(unsigned reg, const CoreDebugLines& lines) const {
    unsigned unit = 0, field = 0;
    if (WatchpointFieldOf(reg, &unit, &field)) {
        WatchpointRegs copy = wp_[unit];
        return *FieldOf(copy, field);
    }
    switch (reg) {
        case kIceDebugCtrl: return control_;
        case kIceDebugStatus: {
            std::uint32_t st = 0;
            if (lines.dbgack) st |= kDbgStDbgack;
            if (dbgrq_synced_) st |= kDbgStDbgrq;
            // IFEN: the core's interrupt enable, low while INTDIS is set or the
            // core acknowledges debug state.
            if (!InterruptsDisabled() && !lines.dbgack) st |= kDbgStIfen;
            if (lines.nmreq) st |= kDbgStNmreq;
            if (lines.tbit) st |= kDbgStTbit;
            return st;
        }
        case kIceCommsCtrl: return kCommsVersion | (comms_w_ ? kCommsW : 0) | (comms_r_ ? kCommsR : 0);
        case kIceCommsData: return comms_to_debugger_;
        default: return 0;  // no register at this address
    }
}

void EmbeddedIce::WriteRegister(unsigned reg, std::uint32_t value) {
    unsigned unit = 0, field = 0;
    if (WatchpointFieldOf(reg, &unit, &field)) {
        *FieldOf(wp_[unit], field) = value & FieldWidthMask(field);
        comparator_[unit] = WatchpointComparator(wp_[unit]);
        // Writing unit 1's control value clears its CHAINOUT latch.
        if (unit == 1 && field == kFieldControl) chainout1_ = false;
        return;
    }
    switch (reg) {
        case kIceDebugCtrl: control_ = value & kDbgCtrlBits; break;
        case kIceCommsData:
            comms_to_core_ = value;
            comms_r_ = true;
            break;
        default: break;  // status and comms control are read-only
    }
}

std::uint64_t EmbeddedIce::CaptureChain2(const CoreDebugLines& lines) {
    // Only an update with R/W = 0 starts a read; after a write the data
    // field loads nothing, so the written register is not read (a write of
    // comms data followed by any scan takes no word of the core's).
    std::uint32_t data = 0;
    if (read_armed_) {
        data = ReadRegister(read_address_, lines);
        if (read_address_ == kIceCommsData) comms_w_ = false;
    }
    return std::uint64_t{data} | (std::uint64_t{read_address_} << kAddressShift);
}

void EmbeddedIce::UpdateChain2(std::uint64_t bits) {
    const unsigned address = static_cast<unsigned>((bits >> kAddressShift) & kAddressBits);
    const bool write = ((bits >> kRwShift) & 1) != 0;
    if (write) {
        WriteRegister(address, static_cast<std::uint32_t>(bits));
    }
    read_address_ = address;
    read_armed_ = !write;
}

bool EmbeddedIce::MatchUnits(const BusCycle& cycle, bool big_endian, bool range) {
    constexpr bool kNoExternal = false;  // EXTERN inputs are not wired on this target
    const std::uint32_t inputs = WatchpointControlInputs(cycle, kNoExternal);
    const std::uint32_t lanes = DataBusLanes(cycle, big_endian);
    const WatchpointComparator& unit1 = comparator_[1];
    const WatchpointComparator& unit0 = comparator_[0];
    const bool control1 = range && unit1.ControlMatches(inputs);
    const bool data1 = control1 && unit1.DataMatches(cycle.data, lanes);
    bool fired = unit1.enabled && data1;
    if (unit0.enabled) {
        // Unit 1's RANGE output (its address comparator) and CHAINOUT latch
        // feed unit 0, whether or not unit 1 itself is enabled; the latch as
        // it stood before this cycle.
        const std::uint32_t inputs0 = inputs | (chainout1_ ? kWpCtrlChain : 0) | (range ? kWpCtrlRange : 0);
        fired = fired || (unit0.AddressMatches(cycle.address) && unit0.ControlMatches(inputs0) &&
                          unit0.DataMatches(cycle.data, lanes));
    }
    if (control1) chainout1_ = data1;
    return fired;
}

void EmbeddedIce::CoreWriteComms(std::uint32_t value) {
    comms_to_debugger_ = value;
    comms_w_ = true;
}

std::uint32_t EmbeddedIce::CoreReadComms() {
    comms_r_ = false;
    return comms_to_core_;
}

namespace {

// The three CP14 transfers the ARM7TDMI's comms channel decodes (opcode
// fields and CRm zero, as its data sheet gives them).
bool IsCommsRegister(const CoprocessorRegister& reg, std::uint8_t crn) {
    return reg.cp == kCommsCoprocessor && reg.opc1 == 0 && reg.crm == 0 && reg.opc2 == 0 && reg.crn == crn;
}

}  // namespace

bool EmbeddedIce::TransferToCore(const CoprocessorRegister& reg, std::uint32_t* value) {
    if (IsCommsRegister(reg, kCommsCtrlCrn)) {
        *value = ReadRegister(kIceCommsCtrl, CoreDebugLines{});
        return true;
    }
    if (IsCommsRegister(reg, kCommsDataCrn)) {
        *value = CoreReadComms();
        return true;
    }
    return false;
}

bool EmbeddedIce::TransferFromCore(const CoprocessorRegister& reg, std::uint32_t value) {
    // The comms control register is read-only from the core.
    if (!IsCommsRegister(reg, kCommsDataCrn)) return false;
    CoreWriteComms(value);
    return true;
}

}  // namespace sim
