// Semihosting: a program on the target asks the debugger for console and
// file I/O, the clock and its exit, by a SWI the debugger catches.
//
// The program puts the operation number in r0 and a parameter (mostly the
// address of a block of words) in r1, and finds the result in r0 when the
// SWI returns. This file performs one call against target memory and a host
// side (HostIo: the tool's own files and console, or GDB's through the
// File-I/O protocol); catching the SWI on the target is swi_catch.h.
//
// The call never trusts the program: a pointer or length that leaves the
// target's memory, a name without its terminator, an unknown operation or a
// bad handle gets an error result (and a line on the log), never a read or
// write outside what the program named.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/heap_info.h"
#include "tools/common/semihost_io.h"
#include "tools/common/target_ranges.h"

namespace tools {

// The SWI numbers that mean semihosting.
constexpr std::uint32_t kSemihostSwiArm = 0x123456;
constexpr std::uint32_t kSemihostSwiThumb = 0xAB;

// Operation numbers (r0).
enum SemihostOp : std::uint32_t {
    kSysOpen = 0x01,
    kSysClose = 0x02,
    kSysWriteC = 0x03,
    kSysWrite0 = 0x04,
    kSysWrite = 0x05,
    kSysRead = 0x06,
    kSysReadC = 0x07,
    kSysIsError = 0x08,
    kSysIsTty = 0x09,
    kSysSeek = 0x0A,
    kSysFlen = 0x0C,
    kSysTmpNam = 0x0D,
    kSysRemove = 0x0E,
    kSysRename = 0x0F,
    kSysClock = 0x10,
    kSysTime = 0x11,
    kSysSystem = 0x12,
    kSysErrno = 0x13,
    kSysGetCmdline = 0x15,
    kSysHeapInfo = 0x16,
    kSysExit = 0x18,
    kSysExitExtended = 0x20,
    kSysElapsed = 0x30,
    kSysTickFreq = 0x31,
};

// SYS_EXIT reasons: the program's normal end; anything else is a failure.
constexpr std::uint32_t kAdpStoppedApplicationExit = 0x20026;

// The pseudo-files a program opens by name.
constexpr const char* kConsoleName = ":tt";
constexpr const char* kFeaturesName = ":semihosting-features";

// A name's bytes, terminator included, must lie within this many bytes.
constexpr std::uint32_t kMaxNameBytes = 4096;


struct SemihostResult {
    std::uint32_t r0 = 0;
    bool exited = false;  // SYS_EXIT / SYS_EXIT_EXTENDED: the program has ended
    int exitStatus = 0;
};

class Semihost {
public:
    // log gets one line per refused call.
    Semihost(SemihostMemory& memory, HostIo& io, const TargetRanges& ranges, std::FILE* log);

    SemihostResult Perform(std::uint32_t op, std::uint32_t param);

    void set_command_line(std::string text) { commandLine_ = std::move(text); }
    // Where SYS_HEAPINFO places the stack and heap; without it (or when it
    // knows no RAM for the program) the four words are zero.
    void set_program_memory(const ProgramMemory* program) { program_ = program; }

private:
    // One open handle as the program sees it.
    struct Handle {
        enum class Kind { Host, Features } kind = Kind::Host;
        int fd = -1;            // host side
        bool console = false;   // ":tt": the host's console, never closed
        std::uint32_t pos = 0;  // features file
    };

    // The parameter block of SYS_READ and SYS_WRITE: handle, buffer, length.
    struct BufferCall {
        bool params = false;  // the block lies in target memory
        Handle* h = nullptr;  // the open handle, when the buffer lies in target memory too
        std::uint32_t buffer = 0;
        std::uint32_t length = 0;
    };

    std::uint32_t Open(std::uint32_t param);
    std::uint32_t Close(std::uint32_t param);
    std::uint32_t WriteC(std::uint32_t param);
    std::uint32_t Write0(std::uint32_t param);
    std::uint32_t Write(std::uint32_t param);
    std::uint32_t Read(std::uint32_t param);
    std::uint32_t IsTty(std::uint32_t param);
    std::uint32_t Seek(std::uint32_t param);
    std::uint32_t Flen(std::uint32_t param);
    std::uint32_t Remove(std::uint32_t param);
    std::uint32_t Rename(std::uint32_t param);
    std::uint32_t GetCmdline(std::uint32_t param);
    std::uint32_t HeapInfo(std::uint32_t param);
    std::uint32_t Elapsed(std::uint32_t param);
    SemihostResult Exit(std::uint32_t op, std::uint32_t param);

    // Reads count parameter words; false (and errno EFAULT, a log line) when
    // the block is not in target memory.
    bool Params(std::uint32_t param, unsigned count, std::uint32_t* words, const char* call);
    bool CheckRange(std::uint32_t address, std::uint64_t length, const char* call);
    // A buffer the call fills: in target memory and none of it read-only.
    bool CheckWritable(std::uint32_t address, std::uint64_t length, const char* call);
    // A name of `length` bytes at `address`, its terminator right after it.
    bool Name(std::uint32_t address, std::uint32_t length, HostPath* path, const char* call);
    // The folder check; false (EACCES, a log line) for a name leading out.
    bool Confined(const HostPath& path, const char* call);
    Handle* Find(std::uint32_t handle, const char* call);
    BufferCall ReadBufferCall(std::uint32_t param, const char* call);
    // What SYS_READ and SYS_WRITE return after the host call: the bytes left
    // untransferred, or `failed` (errno kept) when the host call failed.
    std::uint32_t Untransferred(const IoResult& r, std::uint32_t length, std::uint32_t failed);
    std::uint32_t Fail(int error, const char* call, const std::string& why);
    std::uint32_t HostResult(const IoResult& r);
    std::uint32_t Word(const std::uint8_t* b) const;
    void PutWord(std::uint8_t* b, std::uint32_t v) const;

    SemihostMemory& memory_;
    HostIo& io_;
    const TargetRanges& ranges_;
    std::FILE* log_;
    std::map<std::uint32_t, Handle> handles_;
    std::uint32_t nextHandle_ = 1;
    int errno_ = 0;
    std::string commandLine_;
    const ProgramMemory* program_ = nullptr;
    bool toldNoHeapInfo_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace tools
