// GDB remote serial protocol commands on one connection, over the target
// of gdb_target.h. Framing lives in rsp_framing.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/arm7jtag-gdbserver/gdb_flash.h"
#include "tools/arm7jtag-gdbserver/gdb_output.h"
#include "tools/arm7jtag-gdbserver/gdb_target.h"
#include "tools/arm7jtag-gdbserver/rsp_framing.h"
#include "tools/common/end_signals.h"
#include "tools/common/tcp.h"

namespace gdb {

enum class DetachAction { Run, Halt, SysDown };

struct ServerOptions {
    DetachAction onDetach = DetachAction::Run;
    bool verbose = false;
};

// How long a reply may wait for GDB to read: a GDB that reads nothing for
// this long is dropped as one that has gone, so it cannot pin the bridge.
inline constexpr int kSendDeadlineMs = 10000;

// One connection's framing state: acknowledgements, no-ack mode, resends.
class Connection {
public:
    explicit Connection(tools::TcpConnection tcp, bool verbose) : tcp_(std::move(tcp)), verbose_(verbose) {
        tcp_.set_send_deadline_ms(kSendDeadlineMs);
    }
    bool Send(const std::string& payload, bool binary = false);
    // Waits up to timeoutMs for input; false when the peer has gone.
    bool Read(int timeoutMs, std::vector<rsp::Event>* events);
    // True when GDB has sent Ctrl-C (or has gone) since the last Read: a
    // long request gives up. Packets that came meanwhile wait for Read.
    bool InterruptRequested();
    void set_no_ack(bool on) { noAck_ = on; }
    void Close() { tcp_.Close(); }

private:
    // Sends within the deadline; false, and the peer counted as gone, else.
    bool SendRaw(const std::string& bytes);
    // Acknowledges and decodes what arrived; false when the peer has gone.
    bool Take(const char* data, std::size_t size, std::vector<rsp::Event>* events);

    tools::TcpConnection tcp_;
    rsp::PacketDecoder decoder_;
    std::vector<rsp::Event> early_;  // read while a request ran
    bool gone_ = false;
    std::string lastSent_;
    bool noAck_ = false;
    bool verbose_;
};

// Tells a GDB that connects while another is served that the server is
// busy (it shows the text), then closes its connection.
void TurnAway(tools::TcpConnection& tcp);

class GdbServer {
public:
    GdbServer(GdbTarget& target, ServerOptions options) : target_(target), options_(options) {}

    // Signalled: a signal ended the session (tools/common/end_signals.h),
    // which left the target as a detach does.
    enum class Outcome { Detached, Killed, Disconnected, Signalled };
    Outcome Serve(Connection& connection);

    // One packet; *reply is what to send unless the target was resumed
    // (then *resumed is true and the stop reply comes later).
    void Handle(const std::string& packet, std::string* reply, bool* binary, bool* resumed);

    // Semihosting and comms output (gdb_output.h); every stop goes there first.
    void set_output(GdbOutput* output) { output_ = output; }
    // The board's flash: memory map, vFlash packets, monitor flash.
    void set_flash(GdbFlash* flash) { flash_ = flash; }
    // One File-I/O request to GDB, serving GDB's memory packets until its
    // answer; false when GDB has gone.
    bool FileIoCall(const std::string& request, FileIoReply* reply);

    // What a detach does: every breakpoint and the semihosting pattern
    // removed, then the target left as --on-detach says.
    tools::Status Detach();

private:
    std::string HandleQuery(const std::string& packet, bool* binary);
    std::string HandleMonitor(const std::string& command);
    std::string ReadRegisters();
    std::string WriteRegisters(const std::string& hex);
    std::string ReadRegister(const std::string& args);
    std::string WriteRegister(const std::string& args);
    std::string ReadMemory(const std::string& args);
    std::string WriteMemory(const std::string& args, bool binary);
    std::string Breakpoint(const std::string& packet);
    std::string Crc(const std::string& args);
    bool Resume(const std::string& packet, std::string* error);
    std::string Error(const tools::Status& s);
    std::string EncodeWord(std::uint32_t v) const;
    void Cleanup();
    // A stop of the running target: reported to GDB, or served and resumed.
    // False while the target runs on.
    bool ReportStop(Connection& connection);

    GdbTarget& target_;
    ServerOptions options_;
    Connection* connection_ = nullptr;
    bool noAckRequested_ = false;
    Outcome outcome_ = Outcome::Disconnected;
    bool finished_ = false;
    bool silent_ = false;  // the packet gets no reply ('k')
    GdbOutput* output_ = nullptr;
    GdbFlash* flash_ = nullptr;
    bool stepping_ = false;  // the last resume was a single step
};

}  // namespace gdb
