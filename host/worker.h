// The background transfer worker: the three job starters the dispatcher
// calls for the memory commands, the one job record and the worker thread.
//
// Reads and writes below 256 bytes run at once in the caller's thread and
// answer their own result; from 256 bytes on, and every download, they take
// the transfer lock, start the worker and answer 0. The worker runs the
// transfer body, stores the outcome as the last-error code (after the body
// has finished with the host's buffer) and gives the lock back.
#pragma once

#include <cstdint>

#include "engine/result_codes.h"
#include "platform/platform.h"

namespace host {

inline constexpr std::int32_t kBackgroundBytes = 256;

enum JobKind : std::int32_t {
    kJobKindNone = -1,
    kJobDownload = 1,
    kJobRead = 2,
    kJobWrite = 3,
};

// The pending or running job. The pointers are host memory, valid until the
// job has ended. Written by a starter before the worker starts, then read
// only by the worker.
struct TransferJob {
    std::int32_t kind = kJobKindNone;      // keeps its last value after the job ends
    std::uint32_t address = 0;             // target address, or the download's load address
    std::uint32_t entry = 0;               // download: the PC afterwards
    std::uint8_t* dest = nullptr;          // read: the host's buffer
    const std::uint8_t* source = nullptr;  // write: source bytes; download: the image
    std::int32_t length = 0;
    std::int32_t width = 0;   // write: byte distance between source words
    std::int32_t verify = 0;  // write and download: 1 read back and compare
};

extern TransferJob g_job;

// 0 at once for a background job (whatever the length for a download);
// otherwise the transfer body's result. A write width of 0 or below is
// refused with -1 before anything reaches the target.
engine::WriteResult JtagDownload(std::uint32_t loadAddress, std::uint32_t entry, const std::uint8_t* image,
                                 std::int32_t length, std::int32_t verify);
engine::ReadResult JtagReadMem(std::uint32_t address, std::uint8_t* dest, std::int32_t length);
engine::WriteResult JtagWriteMem(std::uint32_t address, const std::uint8_t* source, std::int32_t length,
                                 std::int32_t width, std::int32_t verify);
// A write in the caller's thread (what JtagWriteMem does below the
// background size), on the adapter's fast scans when `fast` whatever its
// length; a width of 0 or below is refused with -1.
engine::WriteResult JtagWriteMemHere(std::uint32_t address, const std::uint8_t* source, std::int32_t length,
                                     std::int32_t width, std::int32_t verify, bool fast);

// The worker thread's procedure (the argument is not used).
void JtagTransferThread(void*);

// At the library's end: asks a running job to stop (the break flag, as the
// host's own break does) and waits up to ms milliseconds of real time for
// the worker to let go of everything it uses.
platform::ThreadsEnd WorkerEnd(int ms);

// Puts the job record and the running flag back to their load-time state
// (between sessions, with no worker alive).
void WorkerResetForTest();

}  // namespace host
