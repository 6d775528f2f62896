#include "tools/arm7jtag-gdbserver/gdb_server.h"

#include <cstdio>

#include "tools/arm7jtag-gdbserver/packet_args.h"
#include "tools/common/exit_status.h"
#include "tools/common/poll_backoff.h"

namespace gdb {

using tools::Status;

namespace {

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

}  // namespace

std::string GdbServer::Error(const Status& s) {
    std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", s.message().c_str());
    return kErrorGeneric;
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
            if (Status s = Kill(); !s) Error(s);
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
                Status s = Kill();
                *reply = s ? "OK" : Error(s);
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

// GDB kills the program: the target released, and the connection ends.
Status GdbServer::Kill() {
    Cleanup();
    outcome_ = Outcome::Killed;
    finished_ = true;
    return target_.SysDown();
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
    if (connection_ == nullptr) return false;
    return FileIoExchange(
        *connection_, request,
        [this](const std::string& packet, std::string* answer, bool* binary) {
            bool resumed = false;  // the packets served here resume nothing
            Handle(packet, answer, binary, &resumed);
        },
        reply);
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
