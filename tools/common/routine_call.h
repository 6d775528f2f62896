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

// Stops the routine; *out gets r0.. (`results` of them, 0..4; the rest 0)
// and the PC where it stopped. The program's registers are then the
// library's again.
Status RoutineEnd(JtagClient& client, int results, std::array<std::uint32_t, JTAG_ROUTINE_RESULT_WORDS>* out);

// Whole words below the library's background size (a routine's code, the
// work area put back) by command 113 on the adapter's fast scans; anything
// else, or where the library refuses it, by the plain write.
Status WriteShort(JtagClient& client, std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length,
                  bool verify);

}  // namespace tools
