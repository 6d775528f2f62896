// Semihosting's host side through GDB: console and file calls become GDB
// File-I/O requests ("Fwrite,1,2000,1c"), so the program's output shows in
// GDB's console and its files are GDB's (relative to GDB's current folder;
// the lexical folder check still refuses absolute names and "..").
//
// GDB reads and writes the buffers itself with memory packets while a
// request is open, and answers "Fretcode[,errno[,C]]" (C: the user pressed
// Ctrl-C meanwhile).
#pragma once

#include <functional>
#include <string>

#include "tools/arm7jtag-gdbserver/rsp_framing.h"
#include "tools/common/semihost_io.h"

namespace gdb {

struct FileIoReply {
    std::int64_t result = -1;
    int error = 0;
    bool interrupted = false;
};

// "F..." without the leading F; false when malformed.
bool ParseFileIoReply(const std::string& body, FileIoReply* reply);

// Answers one packet GDB sends while a request is open.
using PacketServer = std::function<void(const std::string& packet, std::string* answer, bool* binary)>;

// One File-I/O request to GDB and its answer. Meanwhile GDB reads and writes
// the call's buffers: its memory, register and query packets go to serve,
// anything else (nothing may resume the target before the answer) is
// refused. False when GDB has gone, a signal ended the wait, or the answer
// is malformed.
bool FileIoExchange(Connection& connection, const std::string& request, const PacketServer& serve, FileIoReply* reply);

class GdbFileIo : public tools::HostIo {
public:
    // call sends one request and returns GDB's answer; false when GDB went.
    using Call = std::function<bool(const std::string& request, FileIoReply* reply)>;
    explicit GdbFileIo(Call call) : call_(std::move(call)) {}

    tools::IoResult Open(const tools::HostPath& path, std::uint32_t mode) override;
    tools::IoResult Close(int fd) override;
    tools::IoResult Write(int fd, std::uint32_t address, std::uint32_t length) override;
    tools::IoResult Read(int fd, std::uint32_t address, std::uint32_t length) override;
    tools::IoResult ReadConsoleChar() override;
    tools::IoResult IsTty(int fd) override;
    tools::IoResult Seek(int fd, std::uint32_t position) override;
    tools::IoResult Length(int fd) override;
    tools::IoResult Remove(const tools::HostPath& path) override;
    tools::IoResult Rename(const tools::HostPath& from, const tools::HostPath& to) override;

    // True once after a reply carried the Ctrl-C flag.
    bool TakeInterrupt();

private:
    tools::IoResult Request(const std::string& request);

    Call call_;
    bool interrupted_ = false;
};

}  // namespace gdb
