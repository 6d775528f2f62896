// Results of the debug engine. Code names every result the engine gives,
// with its value; each operation family answers a type of its own that
// takes its enumerators from Code. The same value means different things
// in different families (2 is a read wholly inside a write-only region, a
// core that system down could not stop, a stop not acknowledged and a
// failed verify), so one family's result must never be read as another's:
// a family passes a result of another on only through a translation that
// names each case. Only the host's dispatcher turns results into integers
// and text.
#pragma once

#include <cstdint>

#include "cable/result_codes.h"

namespace engine {

enum class Code : std::int32_t {
    kOk = 0,
    kErrParam = -1,                                                  // bad parameter (register index, name, ...)
    kErrNoScratch = -9,                                              // no scratch memory for a transfer
    kErrNoInterface = cable::ValueOf(cable::Code::kCableNoAdapter),  // no adapter or no interface opened
    kErrNoTarget = -15,                                              // target not identified or not stopped
    kErrState = -16,                                                 // operation refused in this session state
    kErrBatch = -17,                                                 // a memory batch failed
    kErrBreak = -19,                                                 // transfer stopped by a break or the sense lines
    kErrNoPortAccess = cable::ValueOf(cable::Code::kCableNoPortAccess),  // port access not available
    kErrSwBreakWriteOnly = -22,                                          // software breakpoint in a write-only region
    kErrReadOnly = -23,                                                  // write wholly inside a read-only region
    kErrNotTaken = -24,  // the core does not hold what was written (read back)
    kErrUnitBusy = -40,  // a watchpoint unit already serves something else

    // Read: wholly inside a write-only region, nothing read.
    kReadWriteOnly = 2,
    // System down: already in the sys down state; the running core would not stop.
    kSysDownAlready = 1,
    kSysDownNoStop = 2,
    // Stop: the core did not acknowledge.
    kStopNotAcknowledged = 2,
    // Write or download: the read-back failed or differs.
    kVerifyFailed = 2,

    // Results of the steps the operations are made of, which the operations
    // translate into the codes above.
    kCoreDidNotStop = 1,   // ArmEnterDebug: neither halted nor DBGACK after the polls
    kNotHalted = 1,        // ArmSaveRegs, ArmRestoreRegs outside the halted states
    kThumbFormR0Only = 1,  // ArmSetReg's Thumb form: a register other than r0
    kBatchRefused = 1,     // ArmGetData, SetData: count or width out of range, nothing sent
};

// The integer value of a layer code, for the families' enumerators below.
constexpr std::int32_t ValueOf(Code c) { return static_cast<std::int32_t>(c); }

// ---- operations ------------------------------------------------------------

// Opening the session's interface: the cable's open, its failures under
// the engine's names.
enum class [[nodiscard]] OpenResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),  // a kind or port the cable does not serve
    kErrNoInterface = ValueOf(Code::kErrNoInterface),
    kErrNoPortAccess = ValueOf(Code::kErrNoPortAccess),
};

// The memory read protocol for the session.
enum class [[nodiscard]] ProtocolResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),
};

// Attach, reset, halt in place, reset-halt: the cable started and the core
// stopped.
enum class [[nodiscard]] AttachResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrNoInterface = ValueOf(Code::kErrNoInterface),
    kErrNoTarget = ValueOf(Code::kErrNoTarget),
};

// System down.
enum class [[nodiscard]] SysDownResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kSysDownAlready = ValueOf(Code::kSysDownAlready),
    kSysDownNoStop = ValueOf(Code::kSysDownNoStop),
};

// Operations refused only outside the halted states: run, set-PC.
enum class [[nodiscard]] StateResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrState = ValueOf(Code::kErrState),
};

// Stopping the running core: the program's stop, the end of a routine.
enum class [[nodiscard]] StopResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),
    kErrState = ValueOf(Code::kErrState),
    kStopNotAcknowledged = ValueOf(Code::kStopNotAcknowledged),
};

// The start of a routine of the debugger's.
enum class [[nodiscard]] RoutineResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),
    kErrState = ValueOf(Code::kErrState),
};

// Core registers, single and session-checked.
enum class [[nodiscard]] RegResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),
    kErrState = ValueOf(Code::kErrState),
    kErrNotTaken = ValueOf(Code::kErrNotTaken),
    kThumbFormR0Only = ValueOf(Code::kThumbFormR0Only),
};

// Memory read, the read body and the background read.
enum class [[nodiscard]] ReadResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),
    kErrNoScratch = ValueOf(Code::kErrNoScratch),
    kErrState = ValueOf(Code::kErrState),
    kErrBatch = ValueOf(Code::kErrBatch),
    kReadWriteOnly = ValueOf(Code::kReadWriteOnly),
};

// Memory write, the write and download bodies and their background jobs.
enum class [[nodiscard]] WriteResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),
    kErrState = ValueOf(Code::kErrState),
    kErrBatch = ValueOf(Code::kErrBatch),
    kErrBreak = ValueOf(Code::kErrBreak),
    kErrReadOnly = ValueOf(Code::kErrReadOnly),
    kVerifyFailed = ValueOf(Code::kVerifyFailed),
};

// Setting and clearing breakpoints.
enum class [[nodiscard]] BreakResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),
    kErrNoScratch = ValueOf(Code::kErrNoScratch),
    kErrState = ValueOf(Code::kErrState),
    kErrBatch = ValueOf(Code::kErrBatch),
    kErrSwBreakWriteOnly = ValueOf(Code::kErrSwBreakWriteOnly),
    kErrNotTaken = ValueOf(Code::kErrNotTaken),
    kErrUnitBusy = ValueOf(Code::kErrUnitBusy),
};

// Leases of the watchpoint units.
enum class [[nodiscard]] UnitResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),
    kErrState = ValueOf(Code::kErrState),
    kErrUnitBusy = ValueOf(Code::kErrUnitBusy),
};

// The debug comms channel.
enum class [[nodiscard]] DccResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),
    kErrState = ValueOf(Code::kErrState),
    kErrBatch = ValueOf(Code::kErrBatch),
};

// The EmbeddedICE register dump.
enum class [[nodiscard]] DumpResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kErrParam = ValueOf(Code::kErrParam),
};

// ---- steps -------------------------------------------------------------------

// ArmEnterDebug.
enum class [[nodiscard]] EnterDebugResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kCoreDidNotStop = ValueOf(Code::kCoreDidNotStop),
};

// ArmSaveRegs, ArmRestoreRegs.
enum class [[nodiscard]] SnapshotResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kNotHalted = ValueOf(Code::kNotHalted),
};

// ArmGetData, SetData: one run of memory batches.
enum class [[nodiscard]] BatchResult : std::int32_t {
    kOk = ValueOf(Code::kOk),
    kBatchRefused = ValueOf(Code::kBatchRefused),
    kErrBatch = ValueOf(Code::kErrBatch),
    kErrBreak = ValueOf(Code::kErrBreak),
};

}  // namespace engine
