// Moving the ARM7TDMI between normal execution and debug state, and the
// setting of the two watchpoint units that goes with each.
//
//   stop at the next fetch   only inside ArmEnterDebug
//   breakpoints              after every stop, and while running after ArmResume
//   off                      after ArmRestart
#pragma once

#include <cstdint>

#include "engine/result_codes.h"

namespace engine {

// The halted state of the last stop (g_haltedInArm: ARM or Thumb).
void SetHaltedInArm(bool arm);

// Watchpoint control values and masks (ENABLE bit 8, nOPC bit 3, nRW bit 0;
// a 1 in a mask takes the bit out of the comparison).
constexpr std::uint32_t kWpCtrlOff = 0xF0;        // ENABLE clear
constexpr std::uint32_t kWpCtrlAnyFetch = 0x1F0;  // with kWpMaskOpcAndRw: every fetch
constexpr std::uint32_t kWpMaskOpcAndRw = 0xF6;   // only nOPC and nRW compared
constexpr std::uint32_t kWpCtrlFetch = 0x1F7;     // with kWpMaskOpc: fetch whose address and data pass
constexpr std::uint32_t kWpMaskOpc = 0xF7;        // only nOPC compared
constexpr std::uint32_t kWpMaskAll = 0xFFFFFFFF;  // value takes no part
constexpr std::uint32_t kWpMaskNone = 0;          // every bit compared
constexpr std::uint32_t kWpAddrMaskBit0 = 1;      // address compared but for bit 0

// How long a stop waits for the core: a settle, then this many status
// polls with a pause before each.
constexpr int kStopSettleMs = 10;
constexpr int kStopPolls = 50;
constexpr int kStopPollMs = 1;

// Debug control bits kept when DBGRQ is dropped: DBGACK, INTDIS, bits 3..5.
constexpr std::uint32_t kDbgCtrlKeep = 0x3D;

// Both watchpoint units disabled (their control values' ENABLE cleared).
void WatchpointUnitsOff();
// Debug control rewritten: the bits of `keep` as read, `set` added.
void DebugCtrlWith(std::uint32_t set, std::uint32_t keep);
// Debug status shows DBGACK and nMREQ: the core is halted in debug state.
bool CoreHalted();
// A stop's wait for the core: the settle, then the status polls until it is
// halted. The DBGACK and nMREQ bits of the last poll.
std::uint32_t WaitForStop();
// Unit 0 on an instruction fetch at the address its address value holds
// (bit 0 ignored), whatever is fetched: masks first, the control value last.
void ArmUnit0OnFetch();

// Stops the core into debug state and ARM state: kOk, or kCoreDidNotStop
// when it did not acknowledge (watchpoint 0 is then left matching every fetch).
EnterDebugResult ArmEnterDebug();
// Arms unit 1 for software and unit 0 for the hardware breakpoint.
void ArmSetupWatchpoints();
// Leaves debug state and runs from address 0, both units off. Nothing to
// report: the scans leave debug state whatever the core does next.
void ArmRestart();
// The end of every run from address 0: a tagged NOP and MOV pc, #0 on
// chain 1, then RESTART (watchpoint units as the caller set them).
void LeaveDebugAtZero();
// Leaves debug state and runs from the snapshot PC in the state the core
// was stopped in, both units on. Nothing to report, as for ArmRestart.
void ArmResume();

void HaltResetForTest();

}  // namespace engine
