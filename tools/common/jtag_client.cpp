#include "tools/common/jtag_client.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"

namespace tools {

// SetPointer stores host addresses in 4-byte fields. With 8-byte pointers the upper half would be
// cut off and the library would read or write at a wrong address, so such a build stops here.
static_assert(sizeof(void*) == 4, "the command record carries 32-bit host pointers: build the tools for i386");

namespace {

// The C client's outcomes that follow a job the library started.
bool JobStarted(int result) {
    return result == JTAG_RESULT_OK || result == ARM7JTAG_CLIENT_JOB_FAILED || result == ARM7JTAG_CLIENT_INTERRUPTED;
}

// The observer of one background job, as the C client's progress callback.
struct JobWatch {
    TransferObserver* observer;
    const char* what;
    bool begun = false;
    int shown = 0;  // the highest percent passed on

    void Begin() {
        if (!begun) observer->Begin(what);
        begun = true;
    }

    static int Callback(void* user, int percent) {
        auto* w = static_cast<JobWatch*>(user);
        w->Begin();
        // A write with verify reads back in the same job, and the library's
        // figure starts again from 0 for the read: the bar never goes back.
        w->shown = std::max(w->shown, percent);
        w->observer->Progress(w->shown);
        // The client asks for as long as the job runs, and stops it only
        // while it has not ended.
        return w->observer->BreakRequested() ? 1 : 0;
    }
};

}  // namespace

const char* SessionName(std::int32_t session) {
    switch (session) {
        case JTAG_SESSION_NONE: return "no interface";
        case JTAG_SESSION_OPENING: return "opening";
        case JTAG_SESSION_SYSDOWN: return "sys down";
        case JTAG_SESSION_ATTACHED: return "attached, halted";
        case JTAG_SESSION_STOPPED: return "halted";
        case JTAG_SESSION_RUNNING: return "running";
        default: return "unknown";
    }
}

// The bytes start as zeros, so a field the caller does not set goes out as 0.
CommandRecord::CommandRecord(std::int32_t kind, std::int32_t code) {
    Set32(JTAG_IN_KIND, static_cast<std::uint32_t>(kind));
    Set32(JTAG_IN_CODE, static_cast<std::uint32_t>(code));
}

void CommandRecord::Set32(std::size_t offset, std::uint32_t value) {
    if (offset + 4 <= bytes_.size()) base::StoreLe32(bytes_.data() + offset, value);
}

void CommandRecord::SetPointer(std::size_t offset, const void* p) {
    Set32(offset, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)));
}

std::int32_t CommandRecord::code() const {
    return static_cast<std::int32_t>(base::LoadLe32(bytes_.data() + JTAG_IN_CODE));
}

std::string Reply::Text() const {
    const void* end = std::memchr(area.data(), 0, area.size());
    std::size_t n = end != nullptr ? static_cast<const std::uint8_t*>(end) - area.data() : area.size();
    return std::string(reinterpret_cast<const char*>(area.data()), n);
}

std::uint32_t Reply::Word(std::size_t n) const {
    return n * 4 + 4 <= area.size() ? base::LoadLe32(area.data() + n * 4) : 0;
}

JtagClient::JtagClient(const Exports& exports, std::int32_t kind) {
    arm7jtag_client_init(&c_, &exports);
    c_.kind = kind;
}

Status JtagClient::Result(int result) {
    if (result == JTAG_RESULT_OK) return Status::Ok();
    return Status::Fail(arm7jtag_message(&c_));
}

Reply JtagClient::Send(CommandRecord& record) {
    std::array<std::uint8_t, JTAG_OUT_SIZE> out{};
    (void)arm7jtag_command(&c_, record.data(), out.data(), "command");  // the caller judges the reply below
    Reply r;
    r.code = record.code();
    r.echo = static_cast<std::int32_t>(base::LoadLe32(out.data() + JTAG_OUT_ECHO));
    r.status = static_cast<std::int32_t>(base::LoadLe32(out.data() + JTAG_OUT_STATUS));
    r.length = static_cast<std::int32_t>(base::LoadLe32(out.data() + JTAG_OUT_LENGTH));
    std::memcpy(r.area.data(), out.data() + JTAG_OUT_AREA, r.area.size());
    return r;
}

Status JtagClient::Name(std::string* name) {
    char text[JTAG_OUT_AREA_SIZE + 1] = {};
    const int result = arm7jtag_name(&c_, text, sizeof text);
    *name = text;
    return Result(result);
}

Status JtagClient::Version(std::string* version) {
    char text[JTAG_OUT_AREA_SIZE + 1] = {};
    const int result = arm7jtag_version(&c_, text, sizeof text);
    *version = text;
    return Result(result);
}

Status JtagClient::Open(const std::string& port, std::uint32_t config) {
    Status s = Result(arm7jtag_open(&c_, port.c_str(), config));
    // The library's advice on a refused port access goes on its own line.
    const std::string advice = arm7jtag_advice(&c_);
    if (!s && !advice.empty()) return Status::Fail(s.message() + "\n" + advice);
    return s;
}

Status JtagClient::Attach(bool bigEndian) {
    Status s = Result(arm7jtag_attach(&c_, bigEndian ? 1 : 0));
    if (s) bigEndian_ = bigEndian;
    return s;
}

Status JtagClient::SetReadProtocol(bool fast) {
    return Result(arm7jtag_read_protocol(&c_, fast ? JTAG_READ_PROTOCOL_FAST : JTAG_READ_PROTOCOL_DESCRIBED, nullptr));
}

Status JtagClient::SysDown() { return Result(arm7jtag_sysdown(&c_)); }
Status JtagClient::Run() { return Result(arm7jtag_run(&c_)); }
Status JtagClient::Stop() { return Result(arm7jtag_stop(&c_, nullptr)); }
Status JtagClient::Reset() { return Result(arm7jtag_reset(&c_)); }

Status JtagClient::SetHardwareBreak(std::uint32_t address) { return Result(arm7jtag_set_hw_breakpoint(&c_, address)); }
Status JtagClient::ClearHardwareBreak() { return Result(arm7jtag_clear_hw_breakpoint(&c_)); }

Status JtagClient::SetSoftwareBreak(std::uint32_t address, std::uint32_t* replaced) {
    return Result(arm7jtag_set_breakpoint(&c_, address, replaced));
}

Status JtagClient::ClearSoftwareBreak(std::uint32_t address, std::uint32_t replaced) {
    return Result(arm7jtag_clear_breakpoint(&c_, address, replaced));
}

Status JtagClient::SetRegister(const std::string& name, std::uint32_t value) {
    return Result(arm7jtag_write_register(&c_, name.c_str(), value));
}

Status JtagClient::ReadBank(const std::string& keyword, std::vector<std::uint32_t>* words) {
    std::uint32_t values[JTAG_OUT_AREA_SIZE / 4];
    int count = 0;
    Status s = Result(arm7jtag_read_bank(&c_, keyword.c_str(), values, JTAG_OUT_AREA_SIZE / 4, &count));
    if (s) words->assign(values, values + count);
    return s;
}

Status JtagClient::ReadRegisters(const std::vector<std::string>& names, std::vector<std::uint32_t>* words) {
    std::vector<const char*> list;
    for (const std::string& n : names) list.push_back(n.c_str());
    std::vector<std::uint32_t> values(names.size());
    Status s = Result(arm7jtag_read_registers(&c_, list.data(), static_cast<int>(list.size()), values.data()));
    if (s) *words = std::move(values);
    return s;
}

Status JtagClient::ReadIce(std::array<std::uint32_t, JTAG_ICE_DUMP_WORDS>* words) {
    return Result(arm7jtag_read_ice(&c_, words->data()));
}

Status JtagClient::Transfer(bool background, const char* what, const std::function<int()>& call) {
    if (!background || observer_ == nullptr) {
        arm7jtag_set_progress(&c_, nullptr, nullptr);
        return Result(call());
    }
    JobWatch watch{observer_, what};
    arm7jtag_set_progress(&c_, &JobWatch::Callback, &watch);
    const int result = call();
    arm7jtag_set_progress(&c_, nullptr, nullptr);
    if (JobStarted(result)) {
        watch.Begin();
        observer_->End(result == JTAG_RESULT_OK);
    }
    return Result(result);
}

Status JtagClient::ReadMemory(std::uint32_t address, void* destination, std::uint32_t length) {
    if (length == 0) return Status::Ok();
    return Transfer(length >= JTAG_BACKGROUND_BYTES, "read",
                    [&] { return arm7jtag_read_memory(&c_, address, destination, length); });
}

Status JtagClient::WriteMemory(std::uint32_t address, const void* source, std::uint32_t length, bool verify) {
    if (length == 0) return Status::Ok();
    return Transfer(length >= JTAG_BACKGROUND_BYTES, "write",
                    [&] { return arm7jtag_write_memory(&c_, address, source, length, verify ? 1 : 0); });
}

Status JtagClient::Download(std::uint32_t load, std::uint32_t entry, const void* image, std::uint32_t length,
                            bool verify) {
    return Transfer(true, "download",
                    [&] { return arm7jtag_download(&c_, load, entry, image, length, verify ? 1 : 0); });
}

Status JtagClient::DccRead(std::vector<std::uint32_t>* words) {
    std::uint32_t received[JTAG_DCC_MAX_WORDS];
    int count = 0;
    Status s = Result(arm7jtag_dcc_read(&c_, received, JTAG_DCC_MAX_WORDS, &count));
    if (s)
        words->assign(received, received + count);
    else
        words->clear();
    return s;
}

Status JtagClient::AddRegion(std::uint64_t start, std::uint64_t length, std::int32_t property) {
    return Result(arm7jtag_add_region(&c_, start, length, property));
}

Status JtagClient::ListRegions(std::string* listing) {
    char text[JTAG_OUT_AREA_SIZE + 1] = {};
    const int result = arm7jtag_list_regions(&c_, text, sizeof text);
    *listing = text;
    return Result(result);
}

TargetStatus JtagClient::GetStatus() { return TargetStatus{arm7jtag_status(&c_)}; }

int JtagClient::CableLines() { return arm7jtag_cable_lines(&c_); }

}  // namespace tools
