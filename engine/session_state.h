// Session state of the target and the target byte order: process-wide words
// that the cable's open, the session operations, the memory transfers and
// the download all read, written only through SetSessionState and
// SetByteOrder.
#pragma once

#include <cstdint>

#include "engine/result_codes.h"

namespace engine {

// Values of g_sessionState.
constexpr std::int32_t SESSION_NONE = 0xFF00;     // no parallel-port interface opened yet
constexpr std::int32_t SESSION_OPENING = 0x100;   // passed through while the port opens
constexpr std::int32_t SESSION_SYSDOWN = 0x200;   // interface open, target not attached
constexpr std::int32_t SESSION_ATTACHED = 0x300;  // core halted in debug state since attach
constexpr std::int32_t SESSION_STOPPED = 0x400;   // core halted after a stop or a download
constexpr std::int32_t SESSION_RUNNING = 0x500;   // core runs after a run command

// The words themselves, g_sessionState and g_bigEndian: engine/state.h.

// A plain store; there is no other bookkeeping.
void SetSessionState(std::int32_t value);
// The target byte order the memory transfers assume, as the attach command
// gives it.
void SetByteOrder(bool bigEndian);

// True in the two halted states (attached, stopped), the only states in
// which register, memory, breakpoint and set-PC operations may run.
bool IsHalted();
// True while a core is attached, halted or running: the comms channel is
// served in all three.
bool InSession();

// Puts the session state and the byte order back to their load-time values.
void SessionStateResetForTest();

}  // namespace engine
