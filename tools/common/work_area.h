// The RAM the tools may borrow for their routines on the target (the
// streamed download's loader, the on-target checksum): the board
// description's work area; on the simulated board without one, the last
// kSimWorkAreaBytes of its RAM (saved and put back around every use like
// any work area). Nothing for a real board without a description.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/common/board_description.h"

namespace tools {

inline constexpr std::uint32_t kSimWorkAreaBytes = 2048;

std::optional<WorkArea> ToolWorkArea(const BoardDescription& board, bool simulated);

// True when the work area shares a byte with [address, address + length):
// a routine there would overwrite the range, or putting the area back would.
bool WorkAreaOverlaps(const WorkArea& area, std::uint32_t address, std::uint32_t length);

}  // namespace tools
