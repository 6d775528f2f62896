// Leases of the two EmbeddedICE watchpoint units, and the reason of the
// last stop.
//
// Without a lease the units keep the roles the halting code gives them
// (unit 0 the hardware breakpoint, unit 1 the software-breakpoint pattern)
// and nothing here touches the port. A lease hands one unit to the host:
//   a data watchpoint  on unit 0 or 1: a read, write or either, of an
//                      aligned power-of-two block of addresses, optionally
//                      of one data value;
//   a fetch breakpoint on unit 1: a second hardware breakpoint.
// The halted state stays the described one (both units breakpoint units,
// ArmSetupWatchpoints); a lease reaches its unit only when the core resumes
// (UnitsAtResume, from ArmResume), and after the next stop the address that
// unit 0 keeps for the hardware breakpoint is put back (UnitsAfterStop).
//
// Unit 0 is leased only while no hardware breakpoint is set, unit 1 only
// while no software breakpoint is recorded; the other way round the
// breakpoint commands answer kErrUnitBusy while the unit is leased.
#pragma once

#include <cstdint>

#include "engine/result_codes.h"

namespace engine {

inline constexpr int kUnitCount = 2;

// Kinds of a data watchpoint.
inline constexpr std::int32_t kWatchRead = 1;
inline constexpr std::int32_t kWatchWrite = 2;
inline constexpr std::int32_t kWatchAccess = 3;

// Why the core last stopped (UnitStopReason).
inline constexpr std::int32_t kStopNone = 0;        // running, or not stopped since the run
inline constexpr std::int32_t kStopRequest = 1;     // stopped by the debugger (stop, attach, reset-halt)
inline constexpr std::int32_t kStopBreakpoint = 2;  // an instruction breakpoint (either unit)
inline constexpr std::int32_t kStopWatchpoint = 3;  // a data watchpoint

// Watchpoint registers of one unit, in the order a lease writes them.
struct UnitRegs {
    std::uint32_t address;
    std::uint32_t addressMask;
    std::uint32_t data;
    std::uint32_t dataMask;
    std::uint32_t controlMask;
    std::uint32_t control;
};

// The address mask of the smallest aligned power-of-two block that holds
// `length` bytes from `address` (length >= 1).
std::uint32_t BlockMask(std::uint32_t address, std::uint32_t length);

// 0, -1 bad unit, length or kind, -16 not halted, kErrUnitBusy.
UnitResult UnitWatchSet(int unit, std::uint32_t address, std::uint32_t length, std::int32_t kind, bool useData,
                        std::uint32_t data, std::uint32_t dataMask);
// Unit 1 stops the core on an instruction fetch at `address` (bit 0
// ignored). 0, -1 odd address, -16, kErrUnitBusy.
UnitResult UnitBreakSet(std::uint32_t address);
// Gives the unit back to its breakpoint role. 0, -1 bad unit, -16.
UnitResult UnitClear(int unit);
bool UnitLeased(int unit);
// The registers a lease writes at the next resume (for tests and the
// EmbeddedICE dump's readers); false when the unit is not leased.
[[nodiscard]] bool UnitLeaseRegs(int unit, UnitRegs* out);

// ArmResume's step that arms the units: the control value 0x1F7 for a unit
// in its breakpoint role, the lease's six registers (control value last)
// for a leased one.
void UnitsAtResume(std::uint32_t breakpointControl);
// ArmEnterDebug's last step: the hardware-breakpoint address back into
// unit 0 when a lease overwrote it; the stop's first BREAKPT kept.
void UnitsAfterStop(bool selfStopped);

// The reason is set by the session operations: a stop from running
// (CommitStopReason), a stop the debugger asked for, a run (kStopNone).
void CommitStopReason();
void SetStopReason(std::int32_t reason);
std::int32_t UnitStopReason();

// Leases dropped (attach starts afresh).
void UnitsForget();
void UnitsResetForTest();

}  // namespace engine
