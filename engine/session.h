// Session control of the target: attach, system down, run, stop, reset, the
// set-PC of the download, the status word of the status query and the
// EmbeddedICE dump. The session state itself lives in session_state.h.
#pragma once

#include <cstdint>

#include "engine/session_state.h"
#include "engine/result_codes.h"

namespace engine {

constexpr int kIceDumpWords = 16;

// 0; -13 no interface open or the cable did not start; -15 target not
// identified or not stopped.
AttachResult TargetAttach();
// Attach's start of the cable and stop of the core, without its PC write or
// session change: 0, -13, -15 as TargetAttach.
AttachResult AttachAndStop();
// Command 34: the core released and the TAP parked, then the adapter reset
// (ends fast operation) whatever the outcome. 0; 1 already in sys down (or
// no interface ever opened: the port is not touched); 2 the running core
// could not be stopped.
SysDownResult TargetSysDown();
// The same system down without the adapter reset, its result ignored, an
// nSRST pulse where the cable wires one (cable/reset_lines.cpp), then
// TargetAttach.
AttachResult TargetReset();
// 0; -16 not halted.
StateResult TargetRun();
// 0; 2 the core did not acknowledge; -16 not running. On 0 and 2, when
// `stopPc` is given, it receives the snapshot PC where the core stopped.
StopResult TargetStop(std::uint32_t* stopPc = nullptr);
// 0; -16 not halted.
StateResult TargetSetPC(std::uint32_t value);
// Bit 0 DBGACK, bit 4 Thumb, bits 8.. the session state.
std::uint32_t ArmGetStatus();
// Debug control, status, comms control and data, then both watchpoint units
// (0; -1 for a null buffer).
DumpResult ReadIceRegs(std::uint32_t buffer[kIceDumpWords]);

}  // namespace engine
