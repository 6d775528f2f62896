// A routine of the debugger's own run on the halted core (a loader, a
// checksum in the target's RAM) without making its registers the
// program's: the snapshot of the program's registers is kept aside while
// the routine runs and is the program's again when it ends, so neither the
// run's write-back of every snapshot register nor the stop's read of them
// is needed. The routine may change r0-r7 (the same registers in every mode)
// and nothing banked; its mode and state are the debugger's (ARM state).
#pragma once

#include <cstdint>

#include "engine/registers.h"
#include "engine/result_codes.h"

namespace engine {

constexpr int kRoutineResultWords = 5;  // r0..r3 and the PC where it stopped

// Resumes the halted core at `entry` (word aligned, ARM state) with CPSR
// `cpsr` and the low registers whose bit is set in `mask` (bit n: r[n],
// 0..7) from `low`; the breakpoint units as for a run. kErrState unless
// halted, kErrParam for an unaligned entry, a mode the core does not have
// or a mask beyond r7.
RoutineResult RoutineRun(std::uint32_t entry, std::uint32_t cpsr, std::uint32_t mask,
                         const std::uint32_t low[kLowRegs]);

// Stops the routine (wherever it is) and gives r0.. (`results` of them,
// 0..4; the rest 0) and its PC in out[4]; the
// program's registers, CPSR, state and session state are then as before
// RoutineRun. kErrState when no routine runs, kErrParam for `results`
// beyond 4 (both changing nothing); kStopNotAcknowledged when the core did
// not stop (nothing is put back then).
StopResult RoutineEnd(int results, std::uint32_t out[kRoutineResultWords]);

// A stop of the program (command 37) ends a running routine as the
// program's own run: 112 then has nothing to put back.
void RoutineForget();

void RoutineResetForTest();

}  // namespace engine
