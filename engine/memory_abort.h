// Data aborts of the memory batches. The batches' loads and stores run at
// system speed on the target's bus; one that touches memory that is not
// there aborts, and the core takes the abort exception before it comes back
// into debug state: its mode becomes abort, r14_abt and SPSR_abt are
// overwritten, and every later batch would run with the abort mode's
// registers. The transfers find that out once, after their batches (the
// mode cannot go back by itself, so one look covers every batch), undo it
// and fail.
#pragma once

#include <cstdint>

namespace engine {

// Before a transfer's first batch: takes r13_abt, r14_abt and SPSR_abt as
// the program left them (the write batches after an abort load r13 and r14
// of the abort mode), once per stop; a program stopped in user mode too (in
// debug state the core changes mode from any mode).
void AbortGuardArm();

// After a transfer's batches, on the slow path: true when the core took a
// data abort since the stop (its CPSR differs from the program's; for a
// program stopped in abort mode, SPSR_abt shows the entry); the
// program's CPSR, and r13_abt, r14_abt and SPSR_abt where they were kept, are then
// put back.
[[nodiscard]] bool AbortTakenAndUndone();

// The saved abort-mode registers no longer describe the program: the core
// was stopped again, or a register was written.
void AbortGuardForget();

}  // namespace engine
