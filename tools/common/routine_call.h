// The library's commands 111 and 112: a routine of ours run on the halted
// core while the library keeps the program's registers aside, so that
// neither the run's write-back of every register nor the stop's snapshot of
// them, nor putting the program's back one by one, is needed.
#pragma once

#include <array>
#include <cstdint>

#include "tools/common/jtag_client.h"

namespace tools {

// Resumes the core at entry (ARM code) with cpsr and r0..r4 = in (when
// given). Fails, changing nothing, where the library refuses (or lacks) it.
Status RoutineRun(JtagClient& client, std::uint32_t entry, std::uint32_t cpsr, const std::array<std::uint32_t, 5>* in);

// Stops the routine; *out gets r0..r3 and the PC where it stopped. The
// program's registers are then the library's again.
Status RoutineEnd(JtagClient& client, std::array<std::uint32_t, JTAG_ROUTINE_RESULT_WORDS>* out);

}  // namespace tools
