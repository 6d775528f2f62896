// Two ways of taking the core besides attach: halting a running program
// where it is, and stopping it before the first instruction at the reset
// vector, as a reset-halt without a reset line does.
#pragma once

#include <cstdint>

#include "engine/result_codes.h"

namespace engine {

// Stops the core without restarting it or writing its PC: the snapshot
// holds the program as it was, in ARM or Thumb state, and the session is
// 0x300. From 0x300 nothing is done; from 0x400 only the state changes.
// 0; -13 no interface or the cable did not start; -15 target not
// identified or not stopped. `pc` receives the snapshot PC.
AttachResult TargetHaltInPlace(std::uint32_t* pc);

// How a reset-halt ended.
inline constexpr std::int32_t kResetHaltAtVector = 0;  // unit 0 stopped the fetch at 0
inline constexpr std::int32_t kResetHaltSoft = 1;      // the fetch did not stop it: PC 0, CPSR 0xD3 written
inline constexpr std::int32_t kResetHaltLine = 2;      // nSRST pulsed, unit 0 stopped the first fetch at 0

// Where the cable wires nSRST: unit 0 on the fetch at 0, then the reset
// pulse (lpt.ini's hold and settle times): the core and the board's
// peripherals reset and the core stops at its first instruction, no
// register written. Without the line: releases the core at address 0 in
// Supervisor mode with IRQ and FIQ off (CPSR 0xD3) with unit 0 matching
// the fetch at 0, so it stops before its first instruction. In either
// form, when that fetch does not stop it (it aborts), stops
// the core and writes PC 0 and CPSR 0xD3. A core running in the session
// (0x500) is first stopped as a stop command stops it, the hardware
// breakpoint and the unit leases kept; one outside the session is halted in
// place first, which attaches afresh. Session 0x300 afterwards, the
// hardware breakpoint kept.
// 0; -13, -15 as TargetHaltInPlace. `how` receives kResetHalt*.
AttachResult TargetResetHalt(std::int32_t* how);

}  // namespace engine
