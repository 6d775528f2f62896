// The ARM7TDMI debug engine: everything that knows the core. The host's
// dispatcher, worker, exports and register commands call it; it calls only
// cable/ and platform/.
//
//   session_state.h  session state values, byte order
//   state.h          the engine's module data (its own files only)
//   result_codes.h   the engine's integer results
//   arm_opcodes.h    the instruction words it injects
//   scan_chain.h     scan chains 1 and 2, EmbeddedICE registers
//   sequence.h       injected sequences: rows, their PC corrections, the runner
//   halt.h           entering and leaving debug state, watchpoint settings
//   registers.h      core registers, the register snapshot
//   session.h        attach, system down, run, stop, reset, status word
//   session_open.h   the open of the session's interface, the cable facts
//                    the host reports
//   memory.h         target memory by injected block loads and stores
//   memory_map.h     the regions every memory access respects
//   breakpoints.h    the hardware and software breakpoint units
//   transfer.h       verified transfers and the image download
//   dcc.h            the debug comms channel over scan chain 2
//   progress.h       progress and stop request of the running transfer
#pragma once

#include "engine/arm_opcodes.h"
#include "engine/breakpoints.h"
#include "engine/dcc.h"
#include "engine/halt.h"
#include "engine/memory.h"
#include "engine/memory_map.h"
#include "engine/progress.h"
#include "engine/registers.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/sequence.h"
#include "engine/session.h"
#include "engine/session_open.h"
#include "engine/session_state.h"
#include "engine/transfer.h"

namespace engine {

// Puts every engine global back to its value at load.
void EngineResetForTest();

}  // namespace engine
