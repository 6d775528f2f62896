// DllEntry: the command table and the translation of operation results into
// status and message. The only place where results become text.
#include "host/dispatch.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/result_codes.h"
#include "engine/units.h"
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
constexpr std::int32_t kStatusFail = JTAG_RESULT_FAILED;
constexpr std::int32_t kStatusFail2 = JTAG_RESULT_FAILED2;

// One listed result of a row: the operation's result code and what the host
// is told. Results a row does not list leave the reset record.
struct Outcome {
    std::int32_t result = 0;
    std::int32_t status = 0;
    Message message = Message::None;
};

constexpr std::size_t kMaxOutcomes = 8;

// The outcomes of one or more rows; unused entries are not listed.
struct Outcomes {
    constexpr Outcomes(std::initializer_list<Outcome> list) {
        for (const Outcome& o : list) items[count++] = o;
    }
    Outcome items[kMaxOutcomes] = {};
    std::size_t count = 0;
};

struct CommandRow {
    std::int32_t code;
    std::int32_t echo;  // written to the result's echo field; 0 leaves it
    CommandHandler handler;
    const Outcomes* outcomes;
};

// Outcome lists, named by the rows that share them.
constexpr Outcomes kPlainOk = {{engine::kOk, kStatusOk}};
constexpr Outcomes kOpen = {{engine::kOk, kStatusOk},
                            {engine::kErrNoPortAccess, kStatusFail, M::LptDriverInitFailed},
                            {engine::kErrNoInterface, kStatusFail, M::EmulatorNotFound},
                            {kOpenUnknownPortName, kStatusFail, M::InvalidParameters},
                            {kOpenKindRefused, kStatusFail}};
constexpr Outcomes kConnect = {{engine::kOk, kStatusOk},
                               {engine::kErrNoTarget, kStatusFail, M::TargetNotFound},
                               {engine::kErrNoInterface, kStatusFail, M::EmulatorNotFound}};
constexpr Outcomes kSysDown = {{engine::kOk, kStatusOk},
                               {engine::kSysDownAlready, kStatusFail2, M::AlreadySysDown},
                               {engine::kSysDownNoStop, kStatusFail2, M::SysDownFailed}};
constexpr Outcomes kRun = {{engine::kOk, kStatusOk}, {engine::kErrState, kStatusFail, M::StatusError}};
constexpr Outcomes kClearBreak = {{engine::kOk, kStatusOk},
                                  {engine::kErrState, kStatusFail, M::StatusError},
                                  {engine::kErrBatch, kStatusFail, M::WriteBusError}};
constexpr Outcomes kStop = {{engine::kOk, kStatusOk},
                            {engine::kErrState, kStatusFail, M::StatusError},
                            {engine::kStopNotAcknowledged, kStatusFail, M::StopFailed}};
constexpr Outcomes kRoutineEnd = {{engine::kOk, kStatusOk},
                                  {engine::kErrState, kStatusFail, M::StatusError},
                                  {engine::kErrParam, kStatusFail, M::InvalidParameters},
                                  {engine::kStopNotAcknowledged, kStatusFail, M::StopFailed}};
constexpr Outcomes kStateAndParam = {{engine::kOk, kStatusOk},
                                     {engine::kErrState, kStatusFail, M::StatusError},
                                     {engine::kErrParam, kStatusFail, M::InvalidParameters}};
constexpr Outcomes kSwBreak = {{engine::kOk, kStatusOk},
                               {engine::kErrSwBreakWriteOnly, kStatusFail2, M::WriteOnlyArea},
                               {engine::kErrUnitBusy, kStatusFail, M::UnitBusy},
                               {engine::kErrBatch, kStatusFail, M::WriteBusError},
                               {engine::kErrNotTaken, kStatusFail, M::WriteBusError},
                               {engine::kErrNoScratch, kStatusFail, M::AllocFailed},
                               {engine::kErrState, kStatusFail, M::StatusError},
                               {engine::kErrParam, kStatusFail, M::InvalidParameters}};
constexpr Outcomes kWriteMem = {{engine::kOk, kStatusOk},
                                {engine::kErrBatch, kStatusFail, M::WriteBusError},
                                {engine::kErrState, kStatusFail, M::StatusError},
                                {engine::kVerifyFailed, kStatusFail, M::VerifyFailed},
                                {engine::kErrParam, kStatusFail, M::InvalidParameters}};
constexpr Outcomes kUnitLease = {{engine::kOk, kStatusOk},
                                 {engine::kErrUnitBusy, kStatusFail, M::UnitBusy},
                                 {engine::kErrState, kStatusFail, M::StatusError},
                                 {engine::kErrParam, kStatusFail, M::InvalidParameters}};
constexpr Outcomes kDccStream = {{engine::kOk, kStatusOk},
                                 {engine::kErrState, kStatusFail, M::StatusError},
                                 {engine::kErrParam, kStatusFail, M::InvalidParameters},
                                 {engine::kErrBatch, kStatusFail, M::WriteBusError}};
constexpr Outcomes kParamOnly = {{engine::kOk, kStatusOk}, {engine::kErrParam, kStatusFail, M::InvalidParameters}};
constexpr Outcomes kReadRegs = {{engine::kOk, kStatusOk},
                                {engine::kErrState, kStatusFail, M::StatusError},
                                {engine::kErrParam, kStatusFail, M::InvalidParameters}};
constexpr Outcomes kAddRegion = {{engine::kOk, kStatusOk},
                                 {kRegionOverlap, kStatusFail, M::RegionOverlap},
                                 {kRegionsFull, kStatusFail, M::RegionsFull}};
constexpr Outcomes kReadMem = {{engine::kOk, kStatusOk},
                               {engine::kErrBatch, kStatusFail, M::ReadBusError},
                               {engine::kErrState, kStatusFail, M::StatusError},
                               {engine::kErrNoScratch, kStatusFail, M::AllocFailed},
                               {engine::kErrParam, kStatusFail, M::InvalidParameters}};

// The command table, one row per command code. A code missing from the
// table answers "invalid parameters are used".
constexpr CommandRow kCommands[] = {
    // clang-format off
    // code                 echo                  handler            outcomes
    {JTAG_CMD_NAME,         JTAG_CMD_NAME,        HandleName,        &kPlainOk},
    {JTAG_CMD_VERSION,      0,                    HandleVersion,     &kPlainOk},
    {JTAG_CMD_OPEN,         JTAG_CMD_OPEN,        HandleOpen,        &kOpen},
    {JTAG_CMD_ATTACH,       0,                    HandleAttach,      &kConnect},
    {JTAG_CMD_SYSDOWN,      0,                    HandleSysDown,     &kSysDown},
    {JTAG_CMD_DOWNLOAD,     JTAG_CMD_DOWNLOAD,    HandleDownload,    &kPlainOk},
    {JTAG_CMD_RUN,          0,                    HandleRun,         &kRun},
    {JTAG_CMD_STOP,         0,                    HandleStop,        &kStop},
    {JTAG_CMD_RESET,        JTAG_CMD_RESET,       HandleReset,       &kConnect},
    {JTAG_CMD_HW_BREAK,     JTAG_CMD_HW_BREAK,    HandleHwBreak,     &kUnitLease},
    {JTAG_CMD_SW_BREAK,     0,                    HandleSwBreak,     &kSwBreak},
    {JTAG_CMD_CLEAR_BREAK,  0,                    HandleClearBreak,  &kClearBreak},
    {JTAG_CMD_SET_REG,      JTAG_CMD_SET_REG,     HandleSetReg,      &kStateAndParam},
    {JTAG_CMD_READ_REGS,    JTAG_CMD_READ_REGS,   HandleReadRegs,    &kReadRegs},
    {JTAG_CMD_READ_ICE,     JTAG_CMD_READ_ICE,    HandleReadIce,     &kPlainOk},
    {JTAG_CMD_WRITE_MEM,    JTAG_CMD_WRITE_MEM,   HandleWriteMem,    &kWriteMem},
    {JTAG_CMD_READ_MEM,     JTAG_CMD_READ_MEM,    HandleReadMem,     &kReadMem},
    {JTAG_CMD_WRITE_MEM2,   JTAG_CMD_WRITE_MEM,   HandleWriteMem,    &kWriteMem},
    {JTAG_CMD_READ_MEM2,    JTAG_CMD_READ_MEM,    HandleReadMem,     &kReadMem},
    {JTAG_CMD_ADD_REGION,   0,                    HandleAddRegion,   &kAddRegion},
    {JTAG_CMD_LIST_REGIONS, 0,                    HandleListRegions, &kPlainOk},
    {JTAG_CMD_DCC_READ,     JTAG_CMD_DCC_READ,    HandleDccRead,     &kStateAndParam},
    {JTAG_CMD_DCC_WRITE,    JTAG_CMD_DCC_WRITE,   HandleDccWrite,    &kStateAndParam},
    {JTAG_CMD_READ_PROTOCOL, JTAG_CMD_READ_PROTOCOL, HandleReadProtocol, &kParamOnly},
    {JTAG_CMD_WATCH_SET,    JTAG_CMD_WATCH_SET,   HandleWatchSet,    &kUnitLease},
    {JTAG_CMD_UNIT_CLEAR,   JTAG_CMD_UNIT_CLEAR,  HandleUnitClear,   &kStateAndParam},
    {JTAG_CMD_UNIT_BREAK,   JTAG_CMD_UNIT_BREAK,  HandleUnitBreak,   &kUnitLease},
    {JTAG_CMD_STOP_REASON,  JTAG_CMD_STOP_REASON, HandleStopReason,  &kPlainOk},
    {JTAG_CMD_HALT_IN_PLACE, JTAG_CMD_HALT_IN_PLACE, HandleHaltInPlace, &kConnect},
    {JTAG_CMD_RESET_HALT,   JTAG_CMD_RESET_HALT,  HandleResetHalt,   &kConnect},
    {JTAG_CMD_DCC_STREAM,   JTAG_CMD_DCC_STREAM,  HandleDccStream,   &kDccStream},
    {JTAG_CMD_ROUTINE_RUN,  JTAG_CMD_ROUTINE_RUN, HandleRoutineRun,  &kStateAndParam},
    {JTAG_CMD_ROUTINE_END,  JTAG_CMD_ROUTINE_END, HandleRoutineEnd,  &kRoutineEnd},
    {JTAG_CMD_WRITE_SHORT_FAST, JTAG_CMD_WRITE_SHORT_FAST, HandleWriteShortFast, &kWriteMem},
    // clang-format on
};

const CommandRow* FindRow(std::int32_t code) {
    for (const CommandRow& row : kCommands) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

void Translate(const Outcomes& outcomes, std::int32_t result, ResultRecord& out) {
    for (std::size_t i = 0; i < outcomes.count; ++i) {
        const Outcome& o = outcomes.items[i];
        if (o.result == result) {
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
    out.Reset();
    out.SetEcho(echo);
}

void RunRow(const CommandRow& row, const CommandRecord& in, ResultRecord& out) {
    out.SetEcho(row.echo);
    Translate(*row.outcomes, row.handler(in, out), out);
}

}  // namespace

void DllEntry(void* p_jtag_input, void* p_jtag_output) {
    if (p_jtag_output == nullptr) return;
    ResultRecord out(p_jtag_output);
    out.Reset();
    if (p_jtag_input == nullptr) {
        // No command to decode: a bad parameter rather than a crash.
        Report(out, kStatusFail, Message::InvalidParameters);
        return;
    }
    const CommandRecord in(p_jtag_input);
    const std::int32_t kind = in.Kind();
    const std::int32_t code = in.Code();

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
