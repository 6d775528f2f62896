// The library's watchpoint-unit commands (100-105) for the tools: leases of
// the two units, the stop reason, halt in place and reset-halt.
#pragma once

#include <cstdint>
#include <string>

#include "tools/common/jtag_client.h"

namespace tools {

enum class WatchKind : std::int32_t { Read = JTAG_WATCH_READ, Write = JTAG_WATCH_WRITE, Access = JTAG_WATCH_ACCESS };

enum class StopReason : std::int32_t {
    None = JTAG_STOP_NONE,
    Request = JTAG_STOP_REQUEST,
    Breakpoint = JTAG_STOP_BREAKPOINT,
    Watchpoint = JTAG_STOP_WATCHPOINT,
};

// *blockMask: the address mask of the aligned block the unit watches (the
// length widened to a power of two).
Status SetWatchpoint(JtagClient& client, int unit, std::uint32_t address, std::uint32_t length, WatchKind kind,
                     std::uint32_t* blockMask = nullptr);
Status ClearUnit(JtagClient& client, int unit);
// Unit 1 as a second hardware breakpoint.
Status SetUnitBreak(JtagClient& client, std::uint32_t address);
// StopReason::None when the library does not know the command.
StopReason QueryStopReason(JtagClient& client);
// As Attach, but the program stays where it was; *pc: where the core stopped.
Status HaltInPlace(JtagClient& client, bool bigEndian, std::uint32_t* pc);
// *text: which form stopped the core, as the tools print it (one line).
Status ResetHalt(JtagClient& client, std::string* text);

}  // namespace tools
