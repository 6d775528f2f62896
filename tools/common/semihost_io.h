// The two sides a semihosting call works between: target memory, and the
// host that owns the files and the console.
//
// Error numbers are those of GDB's File-I/O protocol, which are also the
// values newlib's errno.h gives the program (EACCES 13, ENOENT 2, ...), so a
// number travels from either host side to the program unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Target memory in target address order, and whether the program's byte
// order is big-endian. The semihosting call checks every range against the
// target's memory first; these are never asked for anything outside it.
class SemihostMemory {
public:
    virtual ~SemihostMemory() = default;
    virtual bool Read(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* bytes) = 0;
    virtual bool Write(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) = 0;
    virtual bool big_endian() const = 0;
};

// GDB's File-I/O list is the short one (EPERM .. ENAMETOOLONG, 9999 for
// anything else); the others are newlib's numbers for what GDB's list lacks.
namespace fio {
constexpr int kEperm = 1;
constexpr int kEnoent = 2;
constexpr int kEintr = 4;
constexpr int kEio = 5;
constexpr int kEnxio = 6;
constexpr int kEbadf = 9;
constexpr int kEagain = 11;
constexpr int kEnomem = 12;
constexpr int kEacces = 13;
constexpr int kEfault = 14;
constexpr int kEbusy = 16;
constexpr int kEexist = 17;
constexpr int kExdev = 18;
constexpr int kEnodev = 19;
constexpr int kEnotdir = 20;
constexpr int kEisdir = 21;
constexpr int kEinval = 22;
constexpr int kEnfile = 23;
constexpr int kEmfile = 24;
constexpr int kEnotty = 25;
constexpr int kEtxtbsy = 26;
constexpr int kEfbig = 27;
constexpr int kEnospc = 28;
constexpr int kEspipe = 29;
constexpr int kErofs = 30;
constexpr int kEmlink = 31;
constexpr int kEpipe = 32;
constexpr int kErange = 34;
constexpr int kEdeadlk = 45;
constexpr int kEnolck = 46;
constexpr int kEnosys = 88;  // newlib's "function not implemented"
constexpr int kEnotempty = 90;
constexpr int kEnametoolong = 91;
constexpr int kEloop = 92;
constexpr int kEopnotsupp = 95;
constexpr int kEtimedout = 116;
constexpr int kEdquot = 132;
constexpr int kEstale = 133;
constexpr int kEilseq = 138;
constexpr int kEoverflow = 139;
constexpr int kEcanceled = 140;
constexpr int kEunknown = 9999;  // GDB's answer for a host error outside its list
}  // namespace fio

// The console's handles on the host side.
constexpr int kHostStdin = 0;
constexpr int kHostStdout = 1;
constexpr int kHostStderr = 2;

// SYS_OPEN's modes are the ISO C fopen modes by number:
// 0 r, 1 rb, 2 r+, 3 r+b, 4 w, 5 wb, 6 w+, 7 w+b, 8 a, 9 ab, 10 a+, 11 a+b.
constexpr std::uint32_t kOpenModes = 12;
constexpr std::uint32_t OpenModeKind(std::uint32_t mode) { return mode / 4; }   // 0 read, 1 write, 2 append
constexpr bool OpenModeUpdate(std::uint32_t mode) { return (mode & 2u) != 0; }  // the '+' forms

// A name the program passed: its text, and where it lies in target memory
// (with its terminator) for a host that reads it there itself.
struct HostPath {
    std::string text;
    std::uint32_t address = 0;
    std::uint32_t bytes = 0;  // terminator included
};

struct IoResult {
    std::int64_t value = -1;  // -1 on failure
    int error = 0;            // fio:: number when value is -1
    static IoResult Ok(std::int64_t v) { return {v, 0}; }
    static IoResult Fail(int e) { return {-1, e}; }
};

// The host's side of the calls. Buffers are given as target addresses,
// already checked: a host that moves data itself reads or writes them
// through SemihostMemory, GDB reads and writes them through the protocol.
class HostIo {
public:
    virtual ~HostIo() = default;
    // The path is relative to the host's semihosting folder and has passed
    // the folder check of CheckRelativePath.
    virtual IoResult Open(const HostPath& path, std::uint32_t mode) = 0;
    virtual IoResult Close(int fd) = 0;
    // The count of bytes moved.
    virtual IoResult Write(int fd, std::uint32_t address, std::uint32_t length) = 0;
    virtual IoResult Read(int fd, std::uint32_t address, std::uint32_t length) = 0;
    virtual IoResult ReadConsoleChar() = 0;
    virtual IoResult IsTty(int fd) = 0;
    virtual IoResult Seek(int fd, std::uint32_t position) = 0;
    virtual IoResult Length(int fd) = 0;
    virtual IoResult Remove(const HostPath& path) = 0;
    virtual IoResult Rename(const HostPath& from, const HostPath& to) = 0;
};

// The lexical half of keeping a program inside its folder: false for an
// empty name, an absolute name (a leading / or \, a drive letter) and any
// ".." part. The host that opens the files also resolves symbolic links.
bool CheckRelativePath(const std::string& path);

}  // namespace tools
