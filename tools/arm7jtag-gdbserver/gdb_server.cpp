#include "tools/arm7jtag-gdbserver/gdb_server.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "base/numbers.h"
#include "tools/arm7jtag-gdbserver/monitor_commands.h"
#include "tools/arm7jtag-gdbserver/target_xml.h"
#include "tools/common/exit_status.h"
#include "tools/common/poll_backoff.h"
#include "tools/common/target_crc.h"

namespace gdb {

using tools::Status;

namespace {

constexpr const char* kStopTrap = "S05";       // SIGTRAP: breakpoint or step
constexpr const char* kStopInterrupt = "S02";  // SIGINT: Ctrl-C
constexpr const char* kErrorGeneric = "E01";
constexpr const char* kErrorArgs = "E02";
constexpr const char* kErrorInterrupted = "E04";
// What a second GDB is told (GDB shows the text of an "E." reply).
constexpr const char* kBusyReply = "E.arm7jtag-gdbserver is busy: another GDB is connected";
constexpr int kTurnAwayWaitMs = 2000;
constexpr int kTurnAwayDrainMs = 200;
// A checksum over a long range reads it in pieces of this size, looking for
// Ctrl-C between them.
constexpr std::uint32_t kCrcPiece = 0x10000;
// Packet size offered to GDB (hex in qSupported): bytes of one packet body,
// as much as the framing takes (rsp::kMaxPacketBytes). GDB's load writes
// packets this long, each on the library's fast path; every packet costs a
// fast bracket of its own, so the longest is the cheapest (a 64 KiB load:
// 7,654 port accesses/KiB at 128 KiB, 9,306 at 16 KiB; bench_gdb_load).
constexpr std::size_t kPacketSize = rsp::kMaxPacketBytes;
constexpr int kCpsrIndex = 16;

bool ParseHex(const std::string& s, std::uint64_t* v) {
    const auto r = base::ParseHexDigits(s);
    if (r) *v = *r;
    return r.has_value();
}

// "addr,len" (optionally followed by ':' data or ',' kind).
bool ParseAddressLength(const std::string& s, std::uint32_t* address, std::uint32_t* length) {
    std::size_t comma = s.find(',');
    if (comma == std::string::npos) return false;
    std::uint64_t a = 0, l = 0;
    if (!ParseHex(s.substr(0, comma), &a) || !ParseHex(s.substr(comma + 1), &l)) return false;
    if (a > 0xFFFFFFFFull || l > 0xFFFFFFFFull || a + l > 0x100000000ull) return false;
    *address = static_cast<std::uint32_t>(a);
    *length = static_cast<std::uint32_t>(l);
    return true;
}

// Packets that neither read nor change the target: a held write need not
// reach it first.
bool LeavesTargetAlone(const std::string& packet) {
    switch (packet[0]) {
        case '?':
        case 'H':
        case 'T': return true;
        case 'q':
        case 'Q': return packet.rfind("qCRC:", 0) != 0 && packet.rfind("qRcmd,", 0) != 0;
        case 'v': return packet == "vCont?";
        default: return false;
    }
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) parts.push_back(cur);
    return parts;
}

}  // namespace

bool Connection::Send(const std::string& payload, bool binary) {
    lastSent_ = rsp::FramePacket(payload, binary);
    if (verbose_) std::fprintf(stderr, "<- %s\n", payload.substr(0, 200).c_str());
    return SendRaw(lastSent_);
}

bool Connection::SendRaw(const std::string& bytes) {
    if (gone_) return false;
    if (tcp_.SendAll(bytes)) return true;
    // A GDB that stops reading is dropped as one that has gone.
    if (tcp_.SendTimedOut())
        std::fprintf(stderr, "arm7jtag-gdbserver: GDB read nothing for %d s: dropping the connection\n",
                     kSendDeadlineMs / 1000);
    gone_ = true;
    return false;
}

bool Connection::Read(int timeoutMs, std::vector<rsp::Event>* events) {
    if (!early_.empty()) {
        events->insert(events->end(), std::make_move_iterator(early_.begin()), std::make_move_iterator(early_.end()));
        early_.clear();
        return true;
    }
    if (gone_) return false;
    char buf[4096];
    long n = tcp_.Receive(buf, sizeof buf, timeoutMs);
    if (n < 0) return false;
    return Take(buf, static_cast<std::size_t>(n), events);
}

bool Connection::InterruptRequested() {
    if (gone_ || tools::Interrupted()) return true;
    char buf[4096];
    const long n = tcp_.Receive(buf, sizeof buf, 0);
    if (n == 0) return false;
    std::vector<rsp::Event> events;
    if (n < 0 || !Take(buf, static_cast<std::size_t>(n), &events)) {
        gone_ = true;
        return true;
    }
    bool interrupt = false;
    for (rsp::Event& e : events) {
        if (e.kind == rsp::EventKind::Interrupt)
            interrupt = true;
        else
            early_.push_back(std::move(e));
    }
    return interrupt;
}

bool Connection::Take(const char* data, std::size_t size, std::vector<rsp::Event>* events) {
    std::vector<rsp::Event> raw;
    decoder_.Feed(data, size, &raw);
    for (rsp::Event& e : raw) {
        switch (e.kind) {
            case rsp::EventKind::Ack: break;
            case rsp::EventKind::Nak:
                if (!noAck_ && !lastSent_.empty() && !SendRaw(lastSent_)) return false;
                break;
            case rsp::EventKind::BadPacket:
                if (!noAck_ && !SendRaw(std::string(1, rsp::kNak))) return false;
                break;
            case rsp::EventKind::Packet:
                if (verbose_) std::fprintf(stderr, "-> %s\n", e.payload.substr(0, 200).c_str());
                if (!noAck_ && !SendRaw(std::string(1, rsp::kAck))) return false;
                events->push_back(std::move(e));
                break;
            case rsp::EventKind::Interrupt: events->push_back(std::move(e)); break;
        }
    }
    return true;
}

void TurnAway(tools::TcpConnection& tcp) {
    // GDB opens with a packet and shows the reply's text; the connection is
    // closed only after GDB has had time to read it. One that reads nothing
    // cannot hold the doorman past the send deadline.
    tcp.set_send_deadline_ms(kSendDeadlineMs);
    char buf[512];
    rsp::PacketDecoder decoder;
    std::vector<rsp::Event> events;
    const auto packetSeen = [&] {
        for (const rsp::Event& e : events)
            if (e.kind == rsp::EventKind::Packet) return true;
        return false;
    };
    for (int waited = 0; waited < kTurnAwayWaitMs && !packetSeen(); waited += kTurnAwayDrainMs) {
        const long n = tcp.Receive(buf, sizeof buf, kTurnAwayDrainMs);
        if (n < 0) return;
        decoder.Feed(buf, static_cast<std::size_t>(n), &events);
    }
    if (!tcp.SendAll(std::string(1, rsp::kAck) + rsp::FramePacket(kBusyReply))) return;
    // What GDB sends after it (its acknowledgement) is read, for a while at
    // most, so that the close does not reset the connection under the reply.
    for (int waited = 0; waited < kTurnAwayWaitMs && tcp.Receive(buf, sizeof buf, kTurnAwayDrainMs) > 0;
         waited += kTurnAwayDrainMs) {
    }
    tcp.Close();
}

std::string GdbServer::Error(const Status& s) {
    std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", s.message().c_str());
    return kErrorGeneric;
}

std::string GdbServer::EncodeWord(std::uint32_t v) const {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) {
        int shift = target_.big_endian() ? 24 - 8 * i : 8 * i;
        b[i] = static_cast<std::uint8_t>(v >> shift);
    }
    return rsp::ToHex(b, 4);
}

std::string GdbServer::ReadRegisters() {
    std::array<std::uint32_t, 17> r{};
    Status s = target_.Registers(&r);
    if (!s) return Error(s);
    std::string out;
    for (int i = 0; i < 16; ++i) out += EncodeWord(r[static_cast<std::size_t>(i)]);
    out += std::string(static_cast<std::size_t>(kFpaBytes) * 2 * (kRegFps - kRegFirstFpa), '0');
    out += EncodeWord(0);  // fps
    out += EncodeWord(r[kCpsrIndex]);
    return out;
}

std::string GdbServer::WriteRegisters(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::size_t total = 0;
    for (int i = 0; i < kRegCount; ++i) total += static_cast<std::size_t>(RegisterSize(i));
    if (!rsp::FromHex(hex, &bytes) || bytes.size() < total) return kErrorArgs;
    std::array<std::uint32_t, 17> now{};
    Status s = target_.Registers(&now);
    if (!s) return Error(s);
    std::size_t off = 0;
    for (int i = 0; i < kRegCount; ++i) {
        std::size_t size = static_cast<std::size_t>(RegisterSize(i));
        if (i < 16 || i == kRegCpsr) {
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k) {
                int shift = target_.big_endian() ? 24 - 8 * k : 8 * k;
                v |= static_cast<std::uint32_t>(bytes[off + static_cast<std::size_t>(k)]) << shift;
            }
            std::uint32_t current = now[static_cast<std::size_t>(i < 16 ? i : kCpsrIndex)];
            if (v != current) {
                s = target_.WriteRegister(i, v);
                if (!s) return Error(s);
            }
        }
        off += size;
    }
    return "OK";
}

std::string GdbServer::ReadRegister(const std::string& args) {
    std::uint64_t n = 0;
    if (!ParseHex(args, &n) || n >= static_cast<std::uint64_t>(kRegCount)) return kErrorArgs;
    int regno = static_cast<int>(n);
    if (regno >= kRegFirstFpa && regno <= kRegFps)
        return std::string(static_cast<std::size_t>(RegisterSize(regno)) * 2, '0');
    std::array<std::uint32_t, 17> r{};
    Status s = target_.Registers(&r);
    if (!s) return Error(s);
    return EncodeWord(r[static_cast<std::size_t>(regno < 16 ? regno : kCpsrIndex)]);
}

std::string GdbServer::WriteRegister(const std::string& args) {
    std::size_t eq = args.find('=');
    std::uint64_t n = 0;
    std::vector<std::uint8_t> bytes;
    if (eq == std::string::npos || !ParseHex(args.substr(0, eq), &n) || n >= static_cast<std::uint64_t>(kRegCount) ||
        !rsp::FromHex(args.substr(eq + 1), &bytes) ||
        bytes.size() != static_cast<std::size_t>(RegisterSize(static_cast<int>(n))))
        return kErrorArgs;
    std::uint32_t v = 0;
    if (bytes.size() == 4)
        for (int k = 0; k < 4; ++k)
            v |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(k)])
                 << (target_.big_endian() ? 24 - 8 * k : 8 * k);
    Status s = target_.WriteRegister(static_cast<int>(n), v);
    return s ? "OK" : Error(s);
}

std::string GdbServer::ReadMemory(const std::string& args) {
    std::uint32_t address = 0, length = 0;
    if (!ParseAddressLength(args, &address, &length)) return kErrorArgs;
    if (length > kPacketSize / 2) length = kPacketSize / 2;
    std::vector<std::uint8_t> bytes;
    Status s = target_.ReadMemory(address, length, &bytes);
    if (!s) return Error(s);
    return rsp::ToHex(bytes.data(), bytes.size());
}

std::string GdbServer::WriteMemory(const std::string& args, bool binary) {
    std::size_t colon = args.find(':');
    std::uint32_t address = 0, length = 0;
    if (colon == std::string::npos || !ParseAddressLength(args.substr(0, colon), &address, &length)) return kErrorArgs;
    std::vector<std::uint8_t> bytes;
    std::string data = args.substr(colon + 1);
    if (binary)
        bytes.assign(data.begin(), data.end());
    else if (!rsp::FromHex(data, &bytes))
        return kErrorArgs;
    if (bytes.size() != length) return kErrorArgs;
    if (output_ != nullptr) output_->NoteWrite(address, length);
    Status s = target_.WriteMemory(address, bytes);
    return s ? "OK" : Error(s);
}

std::string GdbServer::Breakpoint(const std::string& packet) {
    bool insert = packet[0] == 'Z';
    std::vector<std::string> f = Split(packet.substr(1), ',');
    if (f.size() < 3 || f[0].size() != 1 || f[0][0] < '0' || f[0][0] > '4') return "";
    std::uint64_t address = 0, kind = 0;
    std::string kindText = f[2].substr(0, f[2].find(';'));  // conditions are not supported
    if (!ParseHex(f[1], &address) || address > 0xFFFFFFFFull || !ParseHex(kindText, &kind)) return kErrorArgs;
    if (f[0] != "0" && f[0] != "1") {  // Z2 write, Z3 read, Z4 access: the kind is the length
        const auto type = static_cast<WatchType>(f[0][0] - '0');
        const auto a = static_cast<std::uint32_t>(address);
        if (kind == 0 || kind > 0x100000000ull - address) return kErrorArgs;
        const auto n = static_cast<std::uint32_t>(kind);
        Status w = insert ? target_.InsertWatch(type, a, n) : target_.RemoveWatch(type, a, n);
        return w ? "OK" : Error(w);
    }
    BreakType type = f[0] == "0" ? BreakType::Software : BreakType::Hardware;
    if (insert && type == BreakType::Hardware && output_ != nullptr && output_->holds_hardware_unit())
        return Error(Status::Fail("the hardware breakpoint catches the read-only SWI vector for semihosting"));
    Status s = insert ? target_.InsertBreak(type, static_cast<std::uint32_t>(address), static_cast<int>(kind))
                      : target_.RemoveBreak(type, static_cast<std::uint32_t>(address), static_cast<int>(kind));
    return s ? "OK" : Error(s);
}

bool GdbServer::Resume(const std::string& packet, std::string* error) {
    bool step = false;
    std::string addressText;
    if (packet.rfind("vCont;", 0) == 0) {
        // All-stop with one thread: a step action anywhere means a step. An
        // action we do not know resumes nothing.
        bool resume = false;
        for (const std::string& action : Split(packet.substr(6), ';')) {
            const char a = action.empty() ? '\0' : action[0];
            if (a == 's' || a == 'S')
                step = resume = true;
            else if (a == 'c' || a == 'C')
                resume = true;
            else if (a != 't') {
                *error = kErrorArgs;
                return false;
            }
        }
        if (!resume) {
            *error = kErrorArgs;
            return false;
        }
    } else {
        step = packet[0] == 's' || packet[0] == 'S';
        // c ADDR / s ADDR resume at ADDR; C sig;ADDR and S sig;ADDR likewise.
        std::string rest = packet.substr(1);
        if (packet[0] == 'C' || packet[0] == 'S') {
            std::size_t semi = rest.find(';');
            rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
        }
        addressText = rest;
    }
    if (!addressText.empty()) {
        std::uint64_t a = 0;
        if (!ParseHex(addressText, &a) || a > 0xFFFFFFFFull) {
            *error = kErrorArgs;
            return false;
        }
        Status s = target_.WriteRegister(kRegPc, static_cast<std::uint32_t>(a));
        if (!s) {
            *error = Error(s);
            return false;
        }
    }
    Status s = output_ != nullptr ? output_->BeforeResume() : Status::Ok();
    if (s) s = step ? target_.StartStep() : target_.Resume();
    if (!s) {
        *error = Error(s);
        return false;
    }
    stepping_ = step;
    return true;
}

std::string GdbServer::HandleMonitor(const std::string& command) {
    MonitorContext context{target_, output_, flash_};
    std::string out;
    RunMonitorCommand(context, command, &out);
    // Console output goes to the peer of a served connection; a packet
    // handled on its own has nobody to show it to.
    if (connection_ != nullptr) connection_->Send("O" + rsp::ToHex(out));
    return "OK";
}

// compare-sections: the checksum of any range of the address space, read
// piece by piece so that a long one neither fills memory nor outlasts a
// Ctrl-C (or a GDB that has gone).
std::string GdbServer::Crc(const std::string& args) {
    std::uint32_t address = 0, length = 0;
    if (!ParseAddressLength(args, &address, &length)) return kErrorArgs;
    char text[16];
    // On the target where a work area is known: a routine's run instead of
    // reading the range back.
    std::optional<std::uint32_t> onTarget;
    bool interrupted = false;
    target_.OnTargetCrc(
        address, length, &onTarget, [this] { return connection_ != nullptr && connection_->InterruptRequested(); },
        &interrupted);
    if (interrupted) {
        std::fprintf(stderr, "arm7jtag-gdbserver: checksum on the target interrupted\n");
        return kErrorInterrupted;
    }
    if (onTarget) {
        std::snprintf(text, sizeof text, "C%08x", *onTarget);
        return text;
    }
    std::uint32_t crc = tools::kGdbCrcStart;
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t done = 0; done < length;) {
        if (connection_ != nullptr && connection_->InterruptRequested()) {
            std::fprintf(stderr, "arm7jtag-gdbserver: checksum interrupted at %s\n",
                         base::Hex32(static_cast<std::uint32_t>(address + done)).c_str());
            return kErrorInterrupted;
        }
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kCrcPiece, length - done));
        Status s = target_.ReadMemory(static_cast<std::uint32_t>(address + done), n, &bytes);
        if (!s) return Error(s);
        crc = tools::GdbCrc32(crc, bytes.data(), bytes.size());
        done += n;
    }
    std::snprintf(text, sizeof text, "C%08x", crc);
    return text;
}

std::string GdbServer::HandleQuery(const std::string& packet, bool* binary) {
    if (packet.rfind("qSupported", 0) == 0) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx", kPacketSize);
        return std::string("PacketSize=") + size + ";QStartNoAckMode+;qXfer:features:read+;vContSupported+" +
               (flash_ != nullptr && flash_->HasMap() ? ";qXfer:memory-map:read+" : "");
    }
    if (packet == "QStartNoAckMode") {
        noAckRequested_ = true;
        return "OK";
    }
    const std::string features = "qXfer:features:read:target.xml:";
    if (packet.rfind(features, 0) == 0) {
        std::uint32_t offset = 0, length = 0;
        if (!ParseAddressLength(packet.substr(features.size()), &offset, &length)) return kErrorArgs;
        const std::string& xml = TargetXml();
        if (offset >= xml.size()) return "l";
        std::string part = xml.substr(offset, length);
        *binary = true;
        return (offset + part.size() >= xml.size() ? "l" : "m") + part;
    }
    if (packet.rfind("qXfer:features:read:", 0) == 0) return "E00";  // only target.xml
    const std::string memoryMap = "qXfer:memory-map:read::";
    if (packet.rfind(memoryMap, 0) == 0 && flash_ != nullptr && flash_->HasMap()) {
        std::uint32_t offset = 0, length = 0;
        if (!ParseAddressLength(packet.substr(memoryMap.size()), &offset, &length)) return kErrorArgs;
        const std::string& xml = flash_->MemoryMap();
        if (offset >= xml.size()) return "l";
        std::string part = xml.substr(offset, length);
        *binary = true;
        return (offset + part.size() >= xml.size() ? "l" : "m") + part;
    }
    if (packet.rfind("qRcmd,", 0) == 0) {
        std::vector<std::uint8_t> text;
        if (!rsp::FromHex(packet.substr(6), &text)) return kErrorArgs;
        return HandleMonitor(std::string(text.begin(), text.end()));
    }
    if (packet.rfind("qCRC:", 0) == 0) return Crc(packet.substr(5));
    if (packet == "qAttached") return "1";
    if (packet == "qC") return "QC1";
    if (packet == "qfThreadInfo") return "m1";
    if (packet == "qsThreadInfo") return "l";
    if (packet.rfind("qSymbol", 0) == 0) return "OK";
    return "";
}

void GdbServer::Handle(const std::string& packet, std::string* reply, bool* binary, bool* resumed) {
    *binary = false;
    *resumed = false;
    *reply = "";
    silent_ = false;
    if (packet.empty()) return;
    if (packet[0] != 'X' && packet[0] != 'M' && !LeavesTargetAlone(packet)) {
        // The gathered writes GDB was told were done; their failure is this
        // packet's, which is then not carried out (the end of a connection
        // goes on all the same).
        Status s = target_.FlushWrites();
        const bool ends = packet[0] == 'D' || packet[0] == 'k' || packet.rfind("vKill", 0) == 0;
        if (!s && !ends) {
            *reply = Error(s);
            return;
        }
        if (!s) Error(s);
    }
    switch (packet[0]) {
        case '?': *reply = kStopTrap; return;
        case 'g': *reply = ReadRegisters(); return;
        case 'G': *reply = WriteRegisters(packet.substr(1)); return;
        case 'p': *reply = ReadRegister(packet.substr(1)); return;
        case 'P': *reply = WriteRegister(packet.substr(1)); return;
        case 'm': *reply = ReadMemory(packet.substr(1)); return;
        case 'M': *reply = WriteMemory(packet.substr(1), false); return;
        case 'X': *reply = WriteMemory(packet.substr(1), true); return;
        case 'Z':
        case 'z': *reply = Breakpoint(packet); return;
        case 'H':
        case 'T': *reply = "OK"; return;
        case 'c':
        case 'C':
        case 's':
        case 'S': *resumed = Resume(packet, reply); return;
        case 'D': {
            Status s = Detach();
            *reply = s ? "OK" : Error(s);
            outcome_ = Outcome::Detached;
            finished_ = true;
            return;
        }
        case 'k': {  // no reply: GDB does not wait for one
            Cleanup();
            Status s = target_.SysDown();
            if (!s) Error(s);
            outcome_ = Outcome::Killed;
            finished_ = true;
            silent_ = true;
            return;
        }
        case 'q':
        case 'Q': *reply = HandleQuery(packet, binary); return;
        case 'v':
            if (packet == "vCont?")
                *reply = "vCont;c;C;s;S;t";
            else if (packet.rfind("vCont;", 0) == 0)
                *resumed = Resume(packet, reply);
            else if (packet.rfind("vFlash", 0) == 0 && flash_ != nullptr)
                *reply = flash_->Packet(packet);
            else if (packet.rfind("vKill", 0) == 0) {  // answered, then the connection ends
                Cleanup();
                Status s = target_.SysDown();
                *reply = s ? "OK" : Error(s);
                outcome_ = Outcome::Killed;
                finished_ = true;
            }
            return;
        default: return;
    }
}

Status GdbServer::Detach() {
    Cleanup();
    // A target released already (monitor sysdown) runs: nothing to resume
    // or release.
    const bool released = target_.Released();
    if (options_.onDetach == DetachAction::Run && !released) return target_.Resume();
    if (options_.onDetach == DetachAction::SysDown && !released) return target_.SysDown();
    return Status::Ok();
}

// Leaves the target as GDB found it: halted for the removal, then the
// caller decides whether it runs.
void GdbServer::Cleanup() {
    Status s = target_.FlushWrites();
    if (!s) Error(s);
    s = target_.Interrupt();
    if (!s) Error(s);
    if (flash_ != nullptr) flash_->Forget();  // a load GDB did not finish with vFlashDone
    if (output_ != nullptr) {
        s = output_->Disarm();
        if (!s) Error(s);
    }
    s = target_.RemoveAllBreaks();
    if (!s) Error(s);
}

bool GdbServer::ReportStop(Connection& connection) {
    GdbOutput::Next next = GdbOutput::Next::Report;
    int status = 0;
    if (output_ != nullptr) {
        Status s = output_->AtStop(&next, &status);
        if (!s) {
            Error(s);
            next = GdbOutput::Next::Report;
        }
    }
    switch (next) {
        case GdbOutput::Next::Resume:
            // A single step ends after the SWI; a continue goes on.
            if (stepping_) break;
            if (Status s = output_->BeforeResume(); !s) {
                Error(s);
                break;
            }
            if (Status s = target_.Resume(); !s) {
                Error(s);
                break;
            }
            return false;
        case GdbOutput::Next::Exited: {
            char reply[8];
            std::snprintf(reply, sizeof reply, "W%02x", static_cast<unsigned>(tools::EightBitExitStatus(status)));
            connection.Send(reply);
            return true;
        }
        case GdbOutput::Next::Interrupted: connection.Send(kStopInterrupt); return true;
        case GdbOutput::Next::Report: break;
    }
    connection.Send(target_.StopReply());
    return true;
}

bool GdbServer::FileIoCall(const std::string& request, FileIoReply* reply) {
    if (connection_ == nullptr || !connection_->Send(request)) return false;
    for (;;) {
        std::vector<rsp::Event> events;
        if (!connection_->Read(-1, &events) || tools::Interrupted()) return false;
        for (const rsp::Event& e : events) {
            if (e.kind != rsp::EventKind::Packet) continue;  // GDB passes a Ctrl-C in its answer
            const std::string& p = e.payload;
            if (!p.empty() && p[0] == 'F') {
                if (ParseFileIoReply(p.substr(1), reply)) return true;
                Error(Status::Fail("malformed File-I/O answer " + p));
                return false;
            }
            // GDB reads and writes the call's buffers meanwhile; nothing may
            // resume the target before the answer.
            std::string answer = kErrorGeneric;
            bool binary = false, resumed = false;
            if (!p.empty() && std::string("mMXgpqQ").find(p[0]) != std::string::npos)
                Handle(p, &answer, &binary, &resumed);
            connection_->Send(answer, binary);
        }
    }
}

GdbServer::Outcome GdbServer::Serve(Connection& connection) {
    connection_ = &connection;
    finished_ = false;
    noAckRequested_ = false;
    outcome_ = Outcome::Disconnected;
    if (output_ != nullptr) output_->ForgetProgram();
    Status s = target_.Halt();
    if (!s) Error(s);
    bool running = false;
    tools::PollBackoff backoff;  // GDB's packets (Ctrl-C) end a wait at once
    while (!finished_) {
        std::vector<rsp::Event> events;
        if (!running) backoff.Reset();
        const bool open = connection.Read(running ? backoff.Next() : -1, &events);
        if (tools::Interrupted()) {  // ended by a signal: as a detach, without GDB
            if (s = Detach(); !s) Error(s);
            connection.Close();
            return Outcome::Signalled;
        }
        if (!open) {
            Cleanup();
            return Outcome::Disconnected;
        }
        for (const rsp::Event& e : events) {
            if (e.kind == rsp::EventKind::Interrupt) {
                if (running) {
                    s = target_.Interrupt();
                    if (!s) Error(s);
                    running = false;
                    connection.Send(kStopInterrupt);
                }
                continue;
            }
            if (running) continue;  // all-stop: nothing but Ctrl-C while the target runs
            std::string reply;
            bool binary = false, resumed = false;
            Handle(e.payload, &reply, &binary, &resumed);
            if (resumed) {
                running = true;
                continue;
            }
            if (!silent_) connection.Send(reply, binary);
            if (noAckRequested_) {
                connection.set_no_ack(true);  // from the packet after the OK
                noAckRequested_ = false;
            }
            if (finished_) break;
        }
        if (running && !finished_) {
            if (output_ != nullptr) {
                std::string text = output_->PollComms();
                if (!text.empty()) {
                    connection.Send("O" + rsp::ToHex(text));
                    backoff.Reset();
                }
            }
            bool stopped = false;
            s = target_.Poll(&stopped);
            if (!s) Error(s);
            if (stopped) {
                running = !ReportStop(connection);
                if (running) backoff.Reset();  // served and resumed: a new run
            }
        }
    }
    connection.Close();
    return outcome_;
}

}  // namespace gdb
