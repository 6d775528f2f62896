// GDB remote serial protocol commands on one connection, over the target
// of gdb_target.h. The connection and its framing live in rsp_framing.h;
// the packets are handled by job: registers (gdb_registers.cpp, in the
// layout of target_xml.h), memory (gdb_memory.cpp), breakpoints and
// watchpoints (gdb_breakpoints.cpp), resume (gdb_resume.cpp), the checksum
// (gdb_crc.cpp), queries and monitor commands (gdb_query.cpp, the commands'
// table in monitor_commands.cpp) and File-I/O (gdb_fileio.h);
// gdb_server.cpp dispatches them and serves the connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/arm7jtag-gdbserver/gdb_fileio.h"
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
    // The packets' handlers, each in the file of its job (above).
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
    void Cleanup();
    tools::Status Kill();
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
