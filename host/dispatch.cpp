// DllEntry: the command table and the translation of operation results into
// status and message. The only place where results become text.
#include "host/dispatch.h"

#include <cstddef>
#include <cstdint>

#include "host/commands.h"
#include "host/messages.h"
#include "host/records.h"

namespace host {

namespace {

using M = Message;

// Interface kinds served with the full command set; every other kind gets
// only the name and the version.
constexpr std::int32_t kKindLpt = JTAG_KIND_LPT;
constexpr std::int32_t kKindSim = JTAG_KIND_SIM;  // "DERERE"

// Codes the table can hold.
constexpr std::int32_t kFirstCode = 17;
constexpr std::int32_t kLastCode = JTAG_CMD_READ_PROTOCOL;

constexpr std::int32_t kOk = 0;    // status: success
constexpr std::int32_t kFail = 1;  // status: failure
constexpr std::int32_t kFail2 = 2; // status: failure of the second class

// One listed result of a row: the operation's result code and what the host
// is told. Results a row does not list leave the reset record.
struct Outcome {
    constexpr Outcome() = default;
    constexpr Outcome(std::int32_t r, std::int32_t s, Message m = Message::None)
        : result(r), status(s), message(m), listed(true) {}
    std::int32_t result = 0;
    std::int32_t status = 0;
    Message message = Message::None;
    bool listed = false;
};

constexpr std::size_t kMaxOutcomes = 5;

struct CommandRow {
    std::int32_t code;
    std::int32_t echo;        // written to the result's echo field; 0 leaves it
    CommandHandler handler;   // null: the operation has not landed yet
    Outcome outcomes[kMaxOutcomes];  // none listed: the handler reports itself
};

// The command table, one row per command code.
//
// To land a command: define its handler (declared in host/commands.h) in the
// owning host/cmd_*.cpp file and put its name in place of nullptr in the row.
// A row with no handler answers the reset record (status 1, empty text) with
// its echo. A code missing from the table answers "invalid parameters are
// used".
constexpr CommandRow kCommands[] = {
    // code echo handler        outcomes {result, status, message}
    {17, 17, HandleName,        {{0, kOk}}},
    {18, 0,  HandleVersion,     {{0, kOk}}},
    {19, 19, HandleOpen,        {{0, kOk}, {-21, kFail, M::LptDriverInitFailed},
                                 {-13, kFail, M::EmulatorNotFound},
                                 {-1, kFail, M::InvalidParameters}, {-2, kFail}}},
    {33, 0,  HandleAttach,      {{0, kOk}, {-15, kFail, M::TargetNotFound},
                                 {-13, kFail, M::EmulatorNotFound}}},
    {34, 0,  HandleSysDown,     {{0, kOk}, {1, kFail2, M::AlreadySysDown},
                                 {2, kFail2, M::SysDownFailed}}},
    {35, 35, HandleDownload,    {{0, kOk}}},
    {36, 0,  HandleRun,         {{0, kOk}, {-16, kFail, M::StatusError}}},
    {37, 0,  HandleStop,        {{0, kOk}, {-16, kFail, M::StatusError},
                                 {2, kFail, M::StopFailed}}},
    {38, 38, HandleReset,       {{0, kOk}, {-15, kFail, M::TargetNotFound},
                                 {-13, kFail, M::EmulatorNotFound}}},
    {49, 49, HandleHwBreak,     {{0, kOk}, {-16, kFail, M::StatusError},
                                 {-1, kFail, M::InvalidParameters}}},
    {50, 0,  HandleSwBreak,     {{0, kOk}, {-22, kFail2, M::WriteOnlyArea},
                                 {-16, kFail, M::StatusError},
                                 {-1, kFail, M::InvalidParameters}}},
    {51, 0,  HandleClearBreak,  {{0, kOk}, {-16, kFail, M::StatusError}}},
    {65, 65, HandleSetReg,      {{0, kOk}, {-16, kFail, M::StatusError},
                                 {-1, kFail, M::InvalidParameters}}},
    {66, 66, HandleReadRegs,    {}},
    {67, 67, HandleReadIce,     {{0, kOk}}},
    {81, 81, HandleWriteMem,    {{0, kOk}, {-17, kFail, M::WriteBusError},
                                 {-16, kFail, M::StatusError}, {2, kFail, M::VerifyFailed},
                                 {-1, kFail, M::InvalidParameters}}},
    {82, 82, HandleReadMem,     {{0, kOk}, {-17, kFail, M::ReadBusError},
                                 {-16, kFail, M::StatusError}, {-9, kFail, M::AllocFailed},
                                 {-1, kFail, M::InvalidParameters}}},
    {83, 81, HandleWriteMem,    {{0, kOk}, {-17, kFail, M::WriteBusError},
                                 {-16, kFail, M::StatusError}, {2, kFail, M::VerifyFailed},
                                 {-1, kFail, M::InvalidParameters}}},
    {84, 82, HandleReadMem,     {{0, kOk}, {-17, kFail, M::ReadBusError},
                                 {-16, kFail, M::StatusError}, {-9, kFail, M::AllocFailed},
                                 {-1, kFail, M::InvalidParameters}}},
    {85, 0,  HandleAddRegion,   {}},
    {86, 0,  HandleListRegions, {}},
    {JTAG_CMD_READ_PROTOCOL, JTAG_CMD_READ_PROTOCOL, HandleReadProtocol,
                                {{0, kOk}, {-1, kFail, M::InvalidParameters}}},
};

const CommandRow* FindRow(std::int32_t code) {
    if (code < kFirstCode || code > kLastCode) return nullptr;
    for (const CommandRow& row : kCommands) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

bool ReportsItself(const CommandRow& row) { return !row.outcomes[0].listed; }

void Translate(const CommandRow& row, std::int32_t result, ResultRecord& out) {
    for (const Outcome& o : row.outcomes) {
        if (o.listed && o.result == result) {
            Report(out, o.status, o.message);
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
    if (row.handler == nullptr) return;
    const std::int32_t result = row.handler(in, out);
    if (!ReportsItself(row)) Translate(row, result, out);
}

}  // namespace

void DllEntry(void* p_jtag_input, void* p_jtag_output) {
    if (p_jtag_output == nullptr) return;
    ResultRecord out(p_jtag_output);
    out.Reset();
    if (p_jtag_input == nullptr) {
        // No command to decode: a bad parameter rather than a crash.
        Report(out, kFail, Message::InvalidParameters);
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
        Report(out, kFail, Message::InvalidParameters);
        return;
    }
    RunRow(*row, in, out);
}

}  // namespace host
