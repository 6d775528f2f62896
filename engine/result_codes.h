// Integer results of the debug engine's operations. Only the dispatcher
// turns them into text.
#pragma once

#include <cstdint>

#include "cable/result_codes.h"

namespace engine {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kErrParam = -1;                                // bad parameter (register index, name, ...)
constexpr std::int32_t kErrNoScratch = -9;                            // no scratch memory for a transfer
constexpr std::int32_t kErrNoInterface = cable::kCableNoAdapter;      // no adapter or no interface opened
constexpr std::int32_t kErrNoTarget = -15;                            // target not identified or not stopped
constexpr std::int32_t kErrState = -16;                               // operation refused in this session state
constexpr std::int32_t kErrBatch = -17;                               // a memory batch failed
constexpr std::int32_t kErrBreak = -19;                               // transfer stopped by a break or the sense lines
constexpr std::int32_t kErrNoPortAccess = cable::kCableNoPortAccess;  // port access not available
constexpr std::int32_t kErrSwBreakWriteOnly = -22;                    // software breakpoint in a write-only region
constexpr std::int32_t kErrReadOnly = -23;                            // write wholly inside a read-only region
constexpr std::int32_t kErrNotTaken = -24;  // the core does not hold what was written (read back)
// Read: wholly inside a write-only region, nothing read.
constexpr std::int32_t kReadWriteOnly = 2;

// System down: already in the sys down state; the running core would not stop.
constexpr std::int32_t kSysDownAlready = 1;
constexpr std::int32_t kSysDownNoStop = 2;
// Stop: the core did not acknowledge.
constexpr std::int32_t kStopNotAcknowledged = 2;
// Write or download: the read-back failed or differs.
constexpr std::int32_t kVerifyFailed = 2;

// Results of the steps the operations are made of, which the operations
// translate into the codes above.
constexpr std::int32_t kCoreDidNotStop = 1;   // ArmEnterDebug: neither halted nor DBGACK after the polls
constexpr std::int32_t kNotHalted = 1;        // ArmSaveRegs, ArmRestoreRegs outside the halted states
constexpr std::int32_t kThumbFormR0Only = 1;  // ArmSetReg's Thumb form: a register other than r0
constexpr std::int32_t kBatchRefused = 1;     // ArmGetData, SetData: count or width out of range, nothing sent

}  // namespace engine
