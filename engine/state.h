// The engine's module data: the session state and byte order, the register
// snapshot and the halted state, the memory map, the last breakpoint
// pattern. Each item is defined in the one file that owns it and written
// only through that file's functions (named beside each); this header is
// for the engine's own files (and the tests that look at them). The host
// uses the functions of the engine's other headers: the layering check
// refuses its includes of any header that declares module data.
#pragma once

#include <cstdint>

#include "engine/memory_map.h"
#include "engine/registers.h"

namespace engine {

// session_state.cpp: the SESSION_* value in force, initial SESSION_NONE
// (SetSessionState); 1 for a big-endian target, set by attach, initial 0
// (SetByteOrder).
extern std::int32_t g_sessionState;
extern std::int32_t g_bigEndian;

// halt.cpp: 1 when the core was in ARM state at its last stop, 0 for Thumb;
// the state the next resume returns to (SetHaltedInArm).
extern std::int32_t g_haltedInArm;

// reg_snapshot.cpp: r0..r15 and CPSR of the mode in force at the stop; word
// 15 is the PC at which the core resumes. While halted this is the
// program's view; the core's registers are the engine's work registers.
extern std::uint32_t g_regSnapshot[kSnapshotWords];

// memory_map.cpp: entries 0 .. g_memMapCount - 1 are valid, in the order
// they were added (MemMapAdd, MemMapClear).
extern MemRegion g_memMap[kMemMapCapacity];
extern std::int32_t g_memMapCount;

// breakpoints.cpp: the last pattern written into ARMICE_WP1_DATA;
// 0xFFFFFFFF at load.
extern std::uint32_t g_breakPattern;

}  // namespace engine
