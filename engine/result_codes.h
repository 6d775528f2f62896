// Integer results of the debug engine's operations. Only the dispatcher
// turns them into text.
#pragma once

#include <cstdint>

namespace engine {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kErrParam = -1;         // bad parameter (register index, name, ...)
constexpr std::int32_t kErrNoScratch = -9;     // no scratch memory for a transfer
constexpr std::int32_t kErrNoInterface = -13;  // no adapter or no interface opened
constexpr std::int32_t kErrNoTarget = -15;     // target not identified or not stopped
constexpr std::int32_t kErrState = -16;        // operation refused in this session state
constexpr std::int32_t kErrBatch = -17;        // a memory batch failed
constexpr std::int32_t kErrBreak = -19;        // transfer stopped by a break or the sense lines
constexpr std::int32_t kErrNoPortAccess = -21; // port access not available
constexpr std::int32_t kErrSwBreakWriteOnly = -22;  // software breakpoint in a write-only region
constexpr std::int32_t kErrReadOnly = -23;     // write wholly inside a read-only region
constexpr std::int32_t kErrNotTaken = -24;     // the core does not hold what was written (read back)
// Read: wholly inside a write-only region, nothing read.
constexpr std::int32_t kReadWriteOnly = 2;

// System down: already in the sys down state; the running core would not stop.
constexpr std::int32_t kSysDownAlready = 1;
constexpr std::int32_t kSysDownNoStop = 2;
// Stop: the core did not acknowledge.
constexpr std::int32_t kStopNotAcknowledged = 2;

}  // namespace engine
