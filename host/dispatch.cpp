// DllEntry: the command table and the translation of operation results into
// status and message. The only place where results become text.
#include "host/dispatch.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "engine/result_codes.h"
#include "host/commands.h"
#include "host/chain_text.h"
#include "host/messages.h"
#include "host/records.h"
#include "host/result_codes.h"

namespace host {

namespace {

using M = Message;

// Interface kinds served with the full command set; every other kind gets
// only the name and the version.
constexpr std::int32_t kKindLpt = JTAG_KIND_LPT;
constexpr std::int32_t kKindSim = JTAG_KIND_SIM;  // "DERERE"

// Status values of the result record.
constexpr std::int32_t kStatusOk = JTAG_RESULT_OK;
// Two failure values exist because the host is told them apart: the second is used by the
// system-down failures and by a software breakpoint in a write-only area, the first by every other
// listed failure.
constexpr std::int32_t kStatusFail = JTAG_RESULT_FAILED;
constexpr std::int32_t kStatusFail2 = JTAG_RESULT_FAILED2;

// One listed result of a row: the operation's result and what the host is
// told. Results a row does not list leave the reset record.
template <typename Result>
struct Outcome {
    // The defaults let Outcomes hold a fixed array of these. A default entry carries the family's
    // zero value, which may equal a real result, so an entry counts only when its index is below
    // Outcomes::count.
    Result result{};
    std::int32_t status = 0;
    Message message = Message::None;
};

// The longest list, kSwBreak, has exactly eight entries. A longer list needs this number raised
// first.
constexpr std::size_t kMaxOutcomes = 8;

// The outcomes of one operation family's rows; unused entries are not
// listed. A list names results of one family type, so that a row can match
// only its own operation's results.
template <typename Result>
struct Outcomes {
    // Copies the list into the fixed array and counts it, so that the whole list is a compile-time
    // constant usable as a template argument. A ninth entry would write past the array, which is
    // not allowed in a constant expression, so a constexpr list that is too long fails to compile.
    constexpr Outcomes(std::initializer_list<Outcome<Result>> list) {
        for (const Outcome<Result>& o : list) items[count++] = o;
    }
    Outcome<Result> items[kMaxOutcomes] = {};
    std::size_t count = 0;
};

// Outcome lists, named by the rows that share them; a list shared by
// operations of several families is given once for every family that has
// the results it names.
using engine::AttachResult;
using engine::BreakResult;
using engine::DccResult;
using engine::DumpResult;
using engine::ReadResult;
using engine::RegResult;
using engine::StateResult;
using engine::StopResult;
using engine::SysDownResult;
using engine::UnitResult;
using engine::WriteResult;

// Lists success alone, so a failure of such a row is unlisted: Translate empties the record and
// the host gets neither a failure status nor a message from here. A failed ICE dump, for example,
// answers with the reset record and its echo.
template <typename R>
constexpr Outcomes<R> kPlainOk = {{R::kOk, kStatusOk}};
// A refused kind fails with a status but no message, since its entry keeps the default
// Message::None. Each other failure has a text.
constexpr Outcomes<OpenResult> kOpen = {{OpenResult::kOk, kStatusOk},
                                        {OpenResult::kErrNoPortAccess, kStatusFail, M::LptDriverInitFailed},
                                        {OpenResult::kErrNoInterface, kStatusFail, M::EmulatorNotFound},
                                        {OpenResult::kOpenUnknownPortName, kStatusFail, M::InvalidParameters},
                                        {OpenResult::kOpenKindRefused, kStatusFail}};
// Shared by attach, reset, halt in place and reset-halt. TargetNotFound appears in this list only,
// so the chain text that Translate adds can reach just these four commands.
constexpr Outcomes<AttachResult> kConnect = {{AttachResult::kOk, kStatusOk},
                                             {AttachResult::kErrNoTarget, kStatusFail, M::TargetNotFound},
                                             {AttachResult::kErrNoInterface, kStatusFail, M::EmulatorNotFound}};
// Both failures use the second failure status; a host that tests for the first one alone would
// miss them.
constexpr Outcomes<SysDownResult> kSysDown = {{SysDownResult::kOk, kStatusOk},
                                              {SysDownResult::kSysDownAlready, kStatusFail2, M::AlreadySysDown},
                                              {SysDownResult::kSysDownNoStop, kStatusFail2, M::SysDownFailed}};
constexpr Outcomes<StateResult> kRun = {{StateResult::kOk, kStatusOk},
                                        {StateResult::kErrState, kStatusFail, M::StatusError}};
// There is no entry for kErrParam or kErrUnitBusy, unlike the lists that set breakpoints; a
// handler that began to return one would get the reset record until it is added here.
constexpr Outcomes<BreakResult> kClearBreak = {{BreakResult::kOk, kStatusOk},
                                               {BreakResult::kErrState, kStatusFail, M::StatusError},
                                               {BreakResult::kErrBatch, kStatusFail, M::WriteBusError}};
constexpr Outcomes<StopResult> kStop = {{StopResult::kOk, kStatusOk},
                                        {StopResult::kErrState, kStatusFail, M::StatusError},
                                        {StopResult::kStopNotAcknowledged, kStatusFail, M::StopFailed}};
// The entries of kStop with kErrParam added. The stop command keeps its own list although the
// result type is the same, because a list belongs to what one operation can answer.
constexpr Outcomes<StopResult> kRoutineEnd = {{StopResult::kOk, kStatusOk},
                                              {StopResult::kErrState, kStatusFail, M::StatusError},
                                              {StopResult::kErrParam, kStatusFail, M::InvalidParameters},
                                              {StopResult::kStopNotAcknowledged, kStatusFail, M::StopFailed}};
// A template because register, DCC, unit and routine commands share these three outcomes while
// each has its own result type. A family can use it only if it has all three names.
template <typename R>
constexpr Outcomes<R> kStateAndParam = {{R::kOk, kStatusOk},
                                        {R::kErrState, kStatusFail, M::StatusError},
                                        {R::kErrParam, kStatusFail, M::InvalidParameters}};
// Two different results, kErrBatch and kErrNotTaken, give the same text, so the host cannot tell
// them apart. The order of entries does not matter as long as no result is listed twice.
constexpr Outcomes<BreakResult> kSwBreak = {{BreakResult::kOk, kStatusOk},
                                            {BreakResult::kErrSwBreakWriteOnly, kStatusFail2, M::WriteOnlyArea},
                                            {BreakResult::kErrUnitBusy, kStatusFail, M::UnitBusy},
                                            {BreakResult::kErrBatch, kStatusFail, M::WriteBusError},
                                            {BreakResult::kErrNotTaken, kStatusFail, M::WriteBusError},
                                            {BreakResult::kErrNoScratch, kStatusFail, M::AllocFailed},
                                            {BreakResult::kErrState, kStatusFail, M::StatusError},
                                            {BreakResult::kErrParam, kStatusFail, M::InvalidParameters}};
// Shared by both write-memory codes and the short fast write. The download command returns the
// same type but uses kPlainOk, so a bus error reported here leaves only the reset record there.
constexpr Outcomes<WriteResult> kWriteMem = {{WriteResult::kOk, kStatusOk},
                                             {WriteResult::kErrBatch, kStatusFail, M::WriteBusError},
                                             {WriteResult::kErrState, kStatusFail, M::StatusError},
                                             {WriteResult::kVerifyFailed, kStatusFail, M::VerifyFailed},
                                             {WriteResult::kErrParam, kStatusFail, M::InvalidParameters}};
// Used for hardware breakpoints, watchpoints and unit breakpoints, which can all find a unit
// taken. It is kStateAndParam with that one case added; clearing a unit uses the shorter list.
template <typename R>
constexpr Outcomes<R> kUnitLease = {{R::kOk, kStatusOk},
                                    {R::kErrUnitBusy, kStatusFail, M::UnitBusy},
                                    {R::kErrState, kStatusFail, M::StatusError},
                                    {R::kErrParam, kStatusFail, M::InvalidParameters}};
// The stream can also fail with kErrBatch, which single DCC reads and writes do not list.
constexpr Outcomes<DccResult> kDccStream = {{DccResult::kOk, kStatusOk},
                                            {DccResult::kErrState, kStatusFail, M::StatusError},
                                            {DccResult::kErrParam, kStatusFail, M::InvalidParameters},
                                            {DccResult::kErrBatch, kStatusFail, M::WriteBusError}};
constexpr Outcomes<engine::ProtocolResult> kParamOnly = {
    {engine::ProtocolResult::kOk, kStatusOk}, {engine::ProtocolResult::kErrParam, kStatusFail, M::InvalidParameters}};
constexpr Outcomes<RegionResult> kAddRegion = {{RegionResult::kOk, kStatusOk},
                                               {RegionResult::kRegionOverlap, kStatusFail, M::RegionOverlap},
                                               {RegionResult::kRegionsFull, kStatusFail, M::RegionsFull}};
// kErrBatch becomes a read bus error here and a write bus error in the write lists. The result
// alone does not fix the text; the row's list does.
constexpr Outcomes<ReadResult> kReadMem = {{ReadResult::kOk, kStatusOk},
                                           {ReadResult::kErrBatch, kStatusFail, M::ReadBusError},
                                           {ReadResult::kErrState, kStatusFail, M::StatusError},
                                           {ReadResult::kErrNoScratch, kStatusFail, M::AllocFailed},
                                           {ReadResult::kErrParam, kStatusFail, M::InvalidParameters}};

// Looks for the result from the front of the list and stops at the first match. A match sets
// status and message and keeps the data the handler wrote; no match discards that data.
template <typename Result>
void Translate(const Outcomes<Result>& outcomes, Result result, ResultRecord& out) {
    for (std::size_t i = 0; i < outcomes.count; ++i) {
        const Outcome<Result>& o = outcomes.items[i];
        if (o.result == result) {
            // For a missing target the plain message goes in first, then is set again with the
            // mismatch text behind it if there is one. An empty mismatch leaves the plain message.
            Report(out, o.status, o.message);
            // An attach on a described chain names the device that failed the check.
            if (o.message == Message::TargetNotFound)
                if (const std::string more = ChainMismatchText(); !more.empty())
                    out.SetText((MessageText(o.message) + more).c_str());
            return;
        }
    }
    // An unlisted result: whatever the handler left goes, the echo stays.
    const std::int32_t echo = out.Echo();
    // The echo is saved before the reset and written back after it, so the host can still see
    // which command was answered.
    out.Reset();
    out.SetEcho(echo);
}

// One row's work: the handler, then its result translated by the row's
// list. The list must name the handler's own result type.
template <auto Handler, const auto& List>
void RunHandler(const CommandRecord& in, ResultRecord& out) {
    using Result = decltype(Handler(in, out));
    // The handler call inside decltype is not evaluated; it only yields the type. Without this
    // check a wrong list would be reported as a failed deduction in Translate, which is harder to
    // read.
    static_assert(std::is_same_v<std::remove_cvref_t<decltype(List)>, Outcomes<Result>>,
                  "a row's outcome list names the results of its own operation");
    // The handler has finished before Translate starts, because it is an argument of the call.
    // Status and message are therefore written after the handler's data, never before.
    Translate(List, Handler(in, out), out);
}

// Every RunHandler instance has the same signature, which hides the family's result type. That is
// what lets one table hold handlers with different return types.
struct CommandRow {
    std::int32_t code;
    std::int32_t echo;  // written to the result's echo field; 0 leaves it
    void (*run)(const CommandRecord& in, ResultRecord& out);
};

// The command table, one row per command code. A code missing from the
// table answers "invalid parameters are used".
constexpr CommandRow kCommands[] = {
    // clang-format off
    // code                 echo                  handler and outcomes
    {JTAG_CMD_NAME,         JTAG_CMD_NAME,        RunHandler<HandleName, kPlainOk<AnswerResult>>},
    {JTAG_CMD_VERSION,      0,                    RunHandler<HandleVersion, kPlainOk<AnswerResult>>},
    {JTAG_CMD_OPEN,         JTAG_CMD_OPEN,        RunHandler<HandleOpen, kOpen>},
    {JTAG_CMD_ATTACH,       0,                    RunHandler<HandleAttach, kConnect>},
    {JTAG_CMD_SYSDOWN,      0,                    RunHandler<HandleSysDown, kSysDown>},
    {JTAG_CMD_DOWNLOAD,     JTAG_CMD_DOWNLOAD,    RunHandler<HandleDownload, kPlainOk<WriteResult>>},
    {JTAG_CMD_RUN,          0,                    RunHandler<HandleRun, kRun>},
    {JTAG_CMD_STOP,         0,                    RunHandler<HandleStop, kStop>},
    {JTAG_CMD_RESET,        JTAG_CMD_RESET,       RunHandler<HandleReset, kConnect>},
    {JTAG_CMD_HW_BREAK,     JTAG_CMD_HW_BREAK,    RunHandler<HandleHwBreak, kUnitLease<BreakResult>>},
    {JTAG_CMD_SW_BREAK,     0,                    RunHandler<HandleSwBreak, kSwBreak>},
    {JTAG_CMD_CLEAR_BREAK,  0,                    RunHandler<HandleClearBreak, kClearBreak>},
    {JTAG_CMD_SET_REG,      JTAG_CMD_SET_REG,     RunHandler<HandleSetReg, kStateAndParam<RegResult>>},
    {JTAG_CMD_READ_REGS,    JTAG_CMD_READ_REGS,   RunHandler<HandleReadRegs, kStateAndParam<RegResult>>},
    {JTAG_CMD_READ_ICE,     JTAG_CMD_READ_ICE,    RunHandler<HandleReadIce, kPlainOk<DumpResult>>},
    {JTAG_CMD_WRITE_MEM,    JTAG_CMD_WRITE_MEM,   RunHandler<HandleWriteMem, kWriteMem>},
    {JTAG_CMD_READ_MEM,     JTAG_CMD_READ_MEM,    RunHandler<HandleReadMem, kReadMem>},
    {JTAG_CMD_WRITE_MEM2,   JTAG_CMD_WRITE_MEM,   RunHandler<HandleWriteMem, kWriteMem>},
    {JTAG_CMD_READ_MEM2,    JTAG_CMD_READ_MEM,    RunHandler<HandleReadMem, kReadMem>},
    {JTAG_CMD_ADD_REGION,   0,                    RunHandler<HandleAddRegion, kAddRegion>},
    {JTAG_CMD_LIST_REGIONS, 0,                    RunHandler<HandleListRegions, kPlainOk<AnswerResult>>},
    {JTAG_CMD_DCC_READ,     JTAG_CMD_DCC_READ,    RunHandler<HandleDccRead, kStateAndParam<DccResult>>},
    {JTAG_CMD_DCC_WRITE,    JTAG_CMD_DCC_WRITE,   RunHandler<HandleDccWrite, kStateAndParam<DccResult>>},
    {JTAG_CMD_READ_PROTOCOL, JTAG_CMD_READ_PROTOCOL, RunHandler<HandleReadProtocol, kParamOnly>},
    {JTAG_CMD_WATCH_SET,    JTAG_CMD_WATCH_SET,   RunHandler<HandleWatchSet, kUnitLease<UnitResult>>},
    {JTAG_CMD_UNIT_CLEAR,   JTAG_CMD_UNIT_CLEAR,  RunHandler<HandleUnitClear, kStateAndParam<UnitResult>>},
    {JTAG_CMD_UNIT_BREAK,   JTAG_CMD_UNIT_BREAK,  RunHandler<HandleUnitBreak, kUnitLease<UnitResult>>},
    {JTAG_CMD_STOP_REASON,  JTAG_CMD_STOP_REASON, RunHandler<HandleStopReason, kPlainOk<AnswerResult>>},
    {JTAG_CMD_HALT_IN_PLACE, JTAG_CMD_HALT_IN_PLACE, RunHandler<HandleHaltInPlace, kConnect>},
    {JTAG_CMD_RESET_HALT,   JTAG_CMD_RESET_HALT,  RunHandler<HandleResetHalt, kConnect>},
    {JTAG_CMD_DCC_STREAM,   JTAG_CMD_DCC_STREAM,  RunHandler<HandleDccStream, kDccStream>},
    {JTAG_CMD_ROUTINE_RUN,  JTAG_CMD_ROUTINE_RUN, RunHandler<HandleRoutineRun, kStateAndParam<engine::RoutineResult>>},
    {JTAG_CMD_ROUTINE_END,  JTAG_CMD_ROUTINE_END, RunHandler<HandleRoutineEnd, kRoutineEnd>},
    {JTAG_CMD_WRITE_SHORT_FAST, JTAG_CMD_WRITE_SHORT_FAST, RunHandler<HandleWriteShortFast, kWriteMem>},
    // clang-format on
};

// Searches in table order and returns the first match, so a second row with the same code would
// never run. The pointer refers to the constant table and stays valid; an unknown code gives null,
// which the caller must check.
const CommandRow* FindRow(std::int32_t code) {
    for (const CommandRow& row : kCommands) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

// The echo must be in the record before the handler runs, because Translate saves and restores it
// for an unlisted result. It need not be the code received: the second read and write codes echo
// the first ones, so a host sees the same answer for either.
void RunRow(const CommandRow& row, const CommandRecord& in, ResultRecord& out) {
    out.SetEcho(row.echo);
    row.run(in, out);
}

}  // namespace

// The result pointer is checked first, since without it there is nowhere to report even a bad
// command pointer.
void DllEntry(void* p_jtag_input, void* p_jtag_output) {
    if (p_jtag_output == nullptr) return;
    ResultRecord out(p_jtag_output);
    // Done before any early return, so no path leaves an earlier command's data in the record.
    out.Reset();
    if (p_jtag_input == nullptr) {
        // No command to decode: a bad parameter rather than a crash.
        Report(out, kStatusFail, Message::InvalidParameters);
        return;
    }
    const CommandRecord in(p_jtag_input);
    const std::int32_t kind = in.Kind();
    const std::int32_t code = in.Code();

    // The kind is judged before the code. Another kind asking for anything but name or version
    // gets the reset record with no message, while a served kind with an unknown code gets an
    // error text. FindRow's result is used unchecked here because both codes have a row in the
    // table; removing either row would make this a null access.
    if (kind != kKindLpt && kind != kKindSim) {
        // Other kinds are told who we are and nothing more.
        if (code == JTAG_CMD_NAME || code == JTAG_CMD_VERSION) RunRow(*FindRow(code), in, out);
        return;
    }
    const CommandRow* row = FindRow(code);
    if (row == nullptr) {
        Report(out, kStatusFail, Message::InvalidParameters);
        return;
    }
    RunRow(*row, in, out);
}

}  // namespace host
