#include "tools/arm7jtag-gdbserver/gdb_fileio.h"

#include <cstdio>

#include "tools/arm7jtag-gdbserver/packet_args.h"
#include "tools/common/end_signals.h"

namespace gdb {

namespace {

// File-I/O open flags and the mode of created files (0644).
constexpr unsigned kOpenRead = 0x0;
constexpr unsigned kOpenWrite = 0x1;
constexpr unsigned kOpenReadWrite = 0x2;
constexpr unsigned kOpenAppend = 0x8;
constexpr unsigned kOpenCreate = 0x200;
constexpr unsigned kOpenTruncate = 0x400;
constexpr unsigned kCreateMode = 0644;

constexpr unsigned kSeekSet = 0;
constexpr unsigned kSeekCur = 1;
constexpr unsigned kSeekEnd = 2;

std::string Hex(std::uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v));
    return b;
}

std::string PathArg(const tools::HostPath& p) { return Hex(p.address) + "/" + Hex(p.bytes); }

bool ParseSignedHex(const std::string& s, std::int64_t* v) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == s.size() || s.size() - i > 16) return false;
    std::uint64_t r = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return false;
        r = r * 16 + static_cast<unsigned>(d);
    }
    *v = negative ? -static_cast<std::int64_t>(r) : static_cast<std::int64_t>(r);
    return true;
}

}  // namespace

bool ParseFileIoReply(const std::string& body, FileIoReply* reply) {
    std::string fields = body.substr(0, body.find(';'));  // no call here carries an attachment
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = fields.find(',', start);
        parts.push_back(fields.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    *reply = FileIoReply{};
    if (parts.size() > 3 || !ParseSignedHex(parts[0], &reply->result)) return false;
    if (parts.size() >= 2) {
        std::int64_t e = 0;
        if (!ParseSignedHex(parts[1], &e)) return false;
        reply->error = static_cast<int>(e);
    }
    if (parts.size() == 3) {
        if (parts[2] != "C") return false;
        reply->interrupted = true;
    }
    return true;
}

tools::IoResult GdbFileIo::Request(const std::string& request) {
    FileIoReply reply;
    if (!call_(request, &reply)) return tools::IoResult::Fail(tools::fio::kEintr);
    if (reply.interrupted) interrupted_ = true;
    if (reply.result < 0) return tools::IoResult::Fail(reply.error != 0 ? reply.error : tools::fio::kEunknown);
    return tools::IoResult::Ok(reply.result);
}

bool FileIoExchange(Connection& connection, const std::string& request, const PacketServer& serve, FileIoReply* reply) {
    if (!connection.Send(request)) return false;
    for (;;) {
        std::vector<rsp::Event> events;
        if (!connection.Read(-1, &events) || tools::Interrupted()) return false;
        for (const rsp::Event& e : events) {
            if (e.kind != rsp::EventKind::Packet) continue;  // GDB passes a Ctrl-C in its answer
            const std::string& p = e.payload;
            if (!p.empty() && p[0] == 'F') {
                if (ParseFileIoReply(p.substr(1), reply)) return true;
                std::fprintf(stderr, "arm7jtag-gdbserver: malformed File-I/O answer %s\n", p.c_str());
                return false;
            }
            std::string answer = kErrorGeneric;
            bool binary = false;
            if (!p.empty() && std::string("mMXgpqQ").find(p[0]) != std::string::npos) serve(p, &answer, &binary);
            connection.Send(answer, binary);
        }
    }
}

bool GdbFileIo::TakeInterrupt() {
    bool was = interrupted_;
    interrupted_ = false;
    return was;
}

tools::IoResult GdbFileIo::Open(const tools::HostPath& path, std::uint32_t mode) {
    if (mode >= tools::kOpenModes) return tools::IoResult::Fail(tools::fio::kEinval);
    static constexpr unsigned kKindFlags[] = {kOpenRead, kOpenWrite | kOpenCreate | kOpenTruncate,
                                              kOpenWrite | kOpenCreate | kOpenAppend};
    unsigned flags = kKindFlags[tools::OpenModeKind(mode)];
    if (tools::OpenModeUpdate(mode)) flags = (flags & ~kOpenWrite) | kOpenReadWrite;
    return Request("Fopen," + PathArg(path) + "," + Hex(flags) + "," + Hex(kCreateMode));
}

tools::IoResult GdbFileIo::Close(int fd) { return Request("Fclose," + Hex(static_cast<unsigned>(fd))); }

tools::IoResult GdbFileIo::Write(int fd, std::uint32_t address, std::uint32_t length) {
    return Request("Fwrite," + Hex(static_cast<unsigned>(fd)) + "," + Hex(address) + "," + Hex(length));
}

tools::IoResult GdbFileIo::Read(int fd, std::uint32_t address, std::uint32_t length) {
    return Request("Fread," + Hex(static_cast<unsigned>(fd)) + "," + Hex(address) + "," + Hex(length));
}

// A read of one character needs a buffer in target memory, which this call
// does not name.
tools::IoResult GdbFileIo::ReadConsoleChar() { return tools::IoResult::Fail(tools::fio::kEnosys); }

tools::IoResult GdbFileIo::IsTty(int fd) { return Request("Fisatty," + Hex(static_cast<unsigned>(fd))); }

tools::IoResult GdbFileIo::Seek(int fd, std::uint32_t position) {
    return Request("Flseek," + Hex(static_cast<unsigned>(fd)) + "," + Hex(position) + "," + Hex(kSeekSet));
}

// fstat would need a buffer in target memory: the end found by seeking,
// then the position put back.
tools::IoResult GdbFileIo::Length(int fd) {
    const std::string f = Hex(static_cast<unsigned>(fd));
    tools::IoResult here = Request("Flseek," + f + ",0," + Hex(kSeekCur));
    if (here.value < 0) return here;
    tools::IoResult end = Request("Flseek," + f + ",0," + Hex(kSeekEnd));
    tools::IoResult back =
        Request("Flseek," + f + "," + Hex(static_cast<std::uint64_t>(here.value)) + "," + Hex(kSeekSet));
    if (end.value < 0) return end;
    if (back.value < 0) return back;
    return end;
}

tools::IoResult GdbFileIo::Remove(const tools::HostPath& path) { return Request("Funlink," + PathArg(path)); }

tools::IoResult GdbFileIo::Rename(const tools::HostPath& from, const tools::HostPath& to) {
    return Request("Frename," + PathArg(from) + "," + PathArg(to));
}

}  // namespace gdb
