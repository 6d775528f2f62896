#include "tools/common/jtag_client.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace tools {

static_assert(sizeof(void*) == 4, "the command record carries 32-bit host pointers: build the tools for i386");

namespace {

// A background job keeps this value in the last-error code until it ends.
constexpr int kJobRunning = JTAG_JOB_NONE;
constexpr auto kJobPollInterval = std::chrono::milliseconds(5);

constexpr int kStatusSelector = 0;
constexpr int kCableLinesSelector = 1;
// The library's signed lengths bound every transfer.
constexpr std::uint32_t kMaxTransfer = 0x7FFFFFFFu;

void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

const char* JobFailureText(int code) {
    switch (code) {
        case JTAG_JOB_DOWNLOAD_FAILED: return "download failed";
        case JTAG_JOB_READ_FAILED: return "memory read failed";
        case JTAG_JOB_WRITE_FAILED: return "memory write failed";
        case JTAG_JOB_DOWNLOAD_VERIFY: return "download verify failed: the target memory differs from the image";
        case JTAG_JOB_WRITE_VERIFY: return "verify failed: the target memory differs from the data written";
        default: return "background transfer failed";
    }
}

// The code echo the library writes for a command it has run; commands that
// leave the echo at 0 have 0 here.
std::int32_t ExpectedEcho(std::int32_t code) {
    switch (code) {
        case JTAG_CMD_NAME:
        case JTAG_CMD_OPEN:
        case JTAG_CMD_DOWNLOAD:
        case JTAG_CMD_RESET:
        case JTAG_CMD_HW_BREAK:
        case JTAG_CMD_SET_REG:
        case JTAG_CMD_READ_REGS:
        case JTAG_CMD_READ_ICE:
        case JTAG_CMD_WRITE_MEM:
        case JTAG_CMD_READ_MEM:
        case JTAG_CMD_DCC_READ:
        case JTAG_CMD_DCC_WRITE:
        case JTAG_CMD_READ_PROTOCOL:
        case JTAG_CMD_DCC_STREAM: return code;
        case JTAG_CMD_WRITE_MEM2: return JTAG_CMD_WRITE_MEM;
        case JTAG_CMD_READ_MEM2: return JTAG_CMD_READ_MEM;
        default: return 0;
    }
}

}  // namespace

const char* SessionName(std::int32_t session) {
    switch (session) {
        case kSessionNone: return "no interface";
        case kSessionOpening: return "opening";
        case kSessionSysDown: return "sys down";
        case kSessionAttached: return "attached, halted";
        case kSessionStopped: return "halted";
        case kSessionRunning: return "running";
        default: return "unknown";
    }
}

CommandRecord::CommandRecord(std::int32_t kind, std::int32_t code) {
    Set32(JTAG_IN_KIND, static_cast<std::uint32_t>(kind));
    Set32(JTAG_IN_CODE, static_cast<std::uint32_t>(code));
}

void CommandRecord::Set32(std::size_t offset, std::uint32_t value) {
    if (offset + 4 <= bytes_.size()) Put32(bytes_.data() + offset, value);
}

void CommandRecord::SetPointer(std::size_t offset, const void* p) {
    Set32(offset, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)));
}

bool CommandRecord::SetText(std::size_t offset, std::size_t slotSize, const std::string& text) {
    if (text.size() + 1 > slotSize || offset + slotSize > bytes_.size()) return false;
    std::memset(bytes_.data() + offset, 0, slotSize);
    std::memcpy(bytes_.data() + offset, text.data(), text.size());
    return true;
}

void CommandRecord::SetBytes(std::size_t offset, const void* data, std::size_t n) {
    if (offset + n <= bytes_.size()) std::memcpy(bytes_.data() + offset, data, n);
}

std::int32_t CommandRecord::code() const { return static_cast<std::int32_t>(Get32(bytes_.data() + JTAG_IN_CODE)); }

std::string Reply::Text() const {
    const void* end = std::memchr(area.data(), 0, area.size());
    std::size_t n = end != nullptr ? static_cast<const std::uint8_t*>(end) - area.data() : area.size();
    return std::string(reinterpret_cast<const char*>(area.data()), n);
}

std::string Reply::SecondText() const {
    const void* end = std::memchr(area.data(), 0, area.size());
    if (end == nullptr) return "";
    const std::size_t at = static_cast<const std::uint8_t*>(end) - area.data() + 1;
    const void* end2 = std::memchr(area.data() + at, 0, area.size() - at);
    if (end2 == nullptr) return "";
    return std::string(reinterpret_cast<const char*>(area.data() + at),
                       static_cast<const std::uint8_t*>(end2) - (area.data() + at));
}

std::uint32_t Reply::Word(std::size_t n) const { return n * 4 + 4 <= area.size() ? Get32(area.data() + n * 4) : 0; }

JtagClient::JtagClient(const Exports& exports, std::int32_t kind) : exports_(exports), kind_(kind) {}

Reply JtagClient::Send(CommandRecord& record) {
    std::array<std::uint8_t, JTAG_OUT_SIZE> out{};
    exports_.entry(record.data(), out.data());
    Reply r;
    r.code = record.code();
    r.echo = static_cast<std::int32_t>(Get32(out.data() + JTAG_OUT_ECHO));
    r.status = static_cast<std::int32_t>(Get32(out.data() + JTAG_OUT_STATUS));
    r.length = static_cast<std::int32_t>(Get32(out.data() + JTAG_OUT_LENGTH));
    std::memcpy(r.area.data(), out.data() + JTAG_OUT_AREA, r.area.size());
    return r;
}

Status JtagClient::Check(const Reply& reply, const char* what) const {
    if (reply.status == 0) {
        if (reply.echo != ExpectedEcho(reply.code))
            return Status::Fail(std::string(what) + ": the library answered command " + std::to_string(reply.code) +
                                " with echo " + std::to_string(reply.echo));
        return Status::Ok();
    }
    std::string text = reply.Text();
    if (text.empty()) text = std::string(what) + " failed (status " + std::to_string(reply.status) + ")";
    return Status::Fail(text);
}

Status JtagClient::Name(std::string* name) {
    CommandRecord rec(kind_, JTAG_CMD_NAME);
    Reply r = Send(rec);
    *name = r.Text();
    return Check(r, "name");
}

Status JtagClient::Version(std::string* version) {
    CommandRecord rec(kind_, JTAG_CMD_VERSION);
    Reply r = Send(rec);
    *version = r.Text();
    return Check(r, "version");
}

Status JtagClient::Open(const std::string& port, std::uint32_t config) {
    CommandRecord rec(kind_, JTAG_CMD_OPEN);
    rec.Set32(JTAG_OPEN_CONFIG, config);
    if (!rec.SetText(JTAG_OPEN_PORT_NAME, JTAG_OPEN_PORT_NAME_SLOT, port))
        return Status::Fail("port name too long: " + port);
    const Reply reply = Send(rec);
    Status s = Check(reply, "open");
    // The library's advice on a refused port access goes on its own line.
    if (!s && !reply.SecondText().empty()) return Status::Fail(s.message() + "\n" + reply.SecondText());
    return s;
}

Status JtagClient::Attach(bool bigEndian) {
    CommandRecord rec(kind_, JTAG_CMD_ATTACH);
    rec.Set32(JTAG_ATTACH_BYTE_ORDER, bigEndian ? 1u : 0u);
    Status s = Check(Send(rec), "attach");
    if (s) bigEndian_ = bigEndian;
    return s;
}

Status JtagClient::SetReadProtocol(bool fast) {
    CommandRecord rec(kind_, JTAG_CMD_READ_PROTOCOL);
    rec.Set32(JTAG_READ_PROTOCOL_MODE, fast ? JTAG_READ_PROTOCOL_FAST : JTAG_READ_PROTOCOL_DESCRIBED);
    return Check(Send(rec), "read protocol");
}

Status JtagClient::Plain(std::int32_t code, const char* what) {
    CommandRecord rec(kind_, code);
    return Check(Send(rec), what);
}

Status JtagClient::SysDown() { return Plain(JTAG_CMD_SYSDOWN, "sysdown"); }
Status JtagClient::Run() { return Plain(JTAG_CMD_RUN, "run"); }
Status JtagClient::Stop() { return Plain(JTAG_CMD_STOP, "stop"); }
Status JtagClient::Reset() { return Plain(JTAG_CMD_RESET, "reset"); }

Status JtagClient::SetHardwareBreak(std::uint32_t address) {
    CommandRecord rec(kind_, JTAG_CMD_HW_BREAK);
    rec.Set32(JTAG_BREAK_ADDRESS, address);
    return Check(Send(rec), "hardware breakpoint");
}

Status JtagClient::ClearHardwareBreak() {
    CommandRecord rec(kind_, JTAG_CMD_CLEAR_BREAK);
    rec.Set32(JTAG_CLEAR_KIND, JTAG_CLEAR_HARDWARE);
    return Check(Send(rec), "clear hardware breakpoint");
}

Status JtagClient::SetSoftwareBreak(std::uint32_t address, std::uint32_t* replaced) {
    CommandRecord rec(kind_, JTAG_CMD_SW_BREAK);
    rec.Set32(JTAG_BREAK_ADDRESS, address);
    Reply r = Send(rec);
    Status s = Check(r, "software breakpoint");
    if (s && r.length != 4) return Status::Fail("software breakpoint: the library returned no replaced word");
    if (s) *replaced = r.Word(0);
    return s;
}

Status JtagClient::ClearSoftwareBreak(std::uint32_t address, std::uint32_t replaced) {
    CommandRecord rec(kind_, JTAG_CMD_CLEAR_BREAK);
    rec.Set32(JTAG_CLEAR_KIND, 0);
    rec.Set32(JTAG_CLEAR_ADDRESS, address);
    rec.Set32(JTAG_CLEAR_WORD, replaced);
    return Check(Send(rec), "clear software breakpoint");
}

Status JtagClient::SetRegister(const std::string& name, std::uint32_t value) {
    CommandRecord rec(kind_, JTAG_CMD_SET_REG);
    if (!rec.SetText(JTAG_SET_REG_NAME, JTAG_REGNAME_SLOT, name)) return Status::Fail("register name too long");
    rec.Set32(JTAG_SET_REG_VALUE, value);
    return Check(Send(rec), "set register");
}

Status JtagClient::ReadBank(const std::string& keyword, std::vector<std::uint32_t>* words) {
    CommandRecord rec(kind_, JTAG_CMD_READ_REGS);
    rec.Set32(JTAG_READ_REGS_SELECTOR, JTAG_READ_REGS_BANK);
    if (!rec.SetText(JTAG_READ_REGS_KEYWORD, JTAG_READ_REGS_KEYWORD_SLOT, keyword))
        return Status::Fail("bank keyword too long");
    Reply r = Send(rec);
    Status s = Check(r, "read registers");
    if (!s) return s;
    if (r.length < 0 || r.length % 4 != 0 || r.length > JTAG_OUT_AREA_SIZE)
        return Status::Fail("read registers: malformed reply length " + std::to_string(r.length));
    words->clear();
    for (int i = 0; i < r.length / 4; ++i) words->push_back(r.Word(static_cast<std::size_t>(i)));
    return s;
}

Status JtagClient::ReadRegisters(const std::vector<std::string>& names, std::vector<std::uint32_t>* words) {
    if (names.size() > JTAG_MAX_REG_NAMES) return Status::Fail("at most 18 registers per read");
    CommandRecord rec(kind_, JTAG_CMD_READ_REGS);
    rec.Set32(JTAG_READ_REGS_SELECTOR, 0);
    rec.Set32(JTAG_READ_REGS_COUNT, static_cast<std::uint32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!rec.SetText(JTAG_READ_REGS_NAMES + JTAG_REGNAME_SLOT * i, JTAG_REGNAME_SLOT, names[i]))
            return Status::Fail("register name too long");
    Reply r = Send(rec);
    Status s = Check(r, "read registers");
    if (!s) return s;
    if (r.length != static_cast<std::int32_t>(names.size() * 4))
        return Status::Fail("read registers: malformed reply length " + std::to_string(r.length));
    words->clear();
    for (std::size_t i = 0; i < names.size(); ++i) words->push_back(r.Word(i));
    return s;
}

Status JtagClient::ReadIce(std::array<std::uint32_t, 16>* words) {
    CommandRecord rec(kind_, JTAG_CMD_READ_ICE);
    Reply r = Send(rec);
    Status s = Check(r, "read EmbeddedICE registers");
    if (s && r.length != JTAG_ICE_DUMP_WORDS * 4) return Status::Fail("read EmbeddedICE registers: malformed reply");
    if (s)
        for (std::size_t i = 0; i < words->size(); ++i) (*words)[i] = r.Word(i);
    return s;
}

Status JtagClient::RunJob(CommandRecord& record, const char* what) {
    exports_.clearLastError();
    Status started = Check(Send(record), what);
    if (!started) return started;
    if (observer_ != nullptr) observer_->Begin(what);
    bool breakSent = false;
    int last = kJobRunning;
    while ((last = exports_.lastError()) == kJobRunning) {
        if (observer_ != nullptr) {
            observer_->Progress(exports_.process());
            // Every transfer body clears the break flag when it starts (the
            // worker may not have begun yet, and a verify starts a read), so
            // the request is repeated for as long as the job runs.
            if (observer_->BreakRequested()) {
                exports_.processBreak();
                breakSent = true;
            }
        }
        std::this_thread::sleep_for(kJobPollInterval);
    }
    if (observer_ != nullptr) {
        if (last == JTAG_JOB_OK && !breakSent) observer_->Progress(100);
        observer_->End(last == JTAG_JOB_OK && !breakSent);
    }
    // A read stopped by a break still ends as a success in the library, with
    // the part not read left at 0xFF: for the user it was interrupted.
    if (breakSent) return Status::Fail(std::string(what) + " interrupted");
    if (last != JTAG_JOB_OK) return Status::Fail(JobFailureText(last));
    return Status::Ok();
}

Status JtagClient::ReadMemory(std::uint32_t address, void* destination, std::uint32_t length) {
    if (length == 0) return Status::Ok();
    if (length > kMaxTransfer) return Status::Fail("read too long");
    CommandRecord rec(kind_, JTAG_CMD_READ_MEM);
    rec.SetPointer(JTAG_READ_DESTINATION, destination);
    rec.Set32(JTAG_READ_ADDRESS, address);
    rec.Set32(JTAG_READ_LENGTH, length);
    if (length >= kBackgroundThreshold) return RunJob(rec, "read");
    return Check(Send(rec), "read");
}

Status JtagClient::WriteMemory(std::uint32_t address, const void* source, std::uint32_t length, bool verify) {
    if (length == 0) return Status::Ok();
    if (length > kMaxTransfer) return Status::Fail("write too long");
    CommandRecord rec(kind_, JTAG_CMD_WRITE_MEM);
    rec.Set32(JTAG_WRITE_VERIFY, verify ? JTAG_VERIFY : 0u);
    rec.Set32(JTAG_WRITE_ADDRESS, address);
    rec.SetPointer(JTAG_WRITE_SOURCE, source);
    rec.Set32(JTAG_WRITE_LENGTH, length);
    rec.Set32(JTAG_WRITE_WIDTH, JTAG_WIDTH_CONTIGUOUS);
    if (length >= kBackgroundThreshold) return RunJob(rec, "write");
    return Check(Send(rec), "write");
}

Status JtagClient::Download(std::uint32_t load, std::uint32_t entry, const void* image, std::uint32_t length,
                            bool verify) {
    if (length > kMaxTransfer) return Status::Fail("image too long");
    CommandRecord rec(kind_, JTAG_CMD_DOWNLOAD);
    rec.Set32(JTAG_DOWNLOAD_VERIFY, verify ? JTAG_VERIFY : 0u);
    rec.Set32(JTAG_DOWNLOAD_LOAD, load);
    rec.Set32(JTAG_DOWNLOAD_ENTRY, entry);
    rec.SetPointer(JTAG_DOWNLOAD_IMAGE, image);
    rec.Set32(JTAG_DOWNLOAD_LENGTH, length);
    return RunJob(rec, "download");
}

Status JtagClient::AddRegion(std::uint64_t start, std::uint64_t length, RegionProperty property) {
    CommandRecord rec(kind_, JTAG_CMD_ADD_REGION);
    std::uint8_t entry[JTAG_REGION_SIZE] = {};
    Put32(entry + JTAG_REGION_START, static_cast<std::uint32_t>(start));
    Put32(entry + JTAG_REGION_START + 4, static_cast<std::uint32_t>(start >> 32));
    Put32(entry + JTAG_REGION_LENGTH, static_cast<std::uint32_t>(length));
    Put32(entry + JTAG_REGION_LENGTH + 4, static_cast<std::uint32_t>(length >> 32));
    Put32(entry + JTAG_REGION_PROPERTY, static_cast<std::uint32_t>(property));
    rec.SetBytes(JTAG_ADD_REGION_ENTRY, entry, sizeof entry);
    return Check(Send(rec), "add memory region");
}

Status JtagClient::ListRegions(std::string* listing) {
    CommandRecord rec(kind_, JTAG_CMD_LIST_REGIONS);
    Reply r = Send(rec);
    *listing = r.Text();
    return Check(r, "list memory regions");
}

TargetStatus JtagClient::GetStatus() {
    TargetStatus s;
    s.word = static_cast<std::uint32_t>(exports_.dbgStatus(kStatusSelector));
    return s;
}

int JtagClient::CableLines() { return exports_.dbgStatus(kCableLinesSelector); }

}  // namespace tools
