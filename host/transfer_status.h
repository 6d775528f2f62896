// The three transfer status values behind the host's small exports. They
// are written by the host's threads (the exports) and by the background
// worker and the memory transfers of the engine without any lock, so each is
// one atomic value: stores release, loads acquire. A host thread that reads
// a last-error code other than 1 thereby also sees the final contents of the
// buffer the job wrote.
//
// The engine includes this header: its memory transfers report progress in
// g_jtagProcess and stop when g_jtagBreak is set. Link a7_transfer_status.
#pragma once

#include <atomic>
#include <cstdint>

namespace host {

// Outcome of the last background job (last-error codes below).
extern std::atomic<std::int32_t> g_jtagLastError;
// Progress of the running or last transfer, in percent.
extern std::atomic<std::int32_t> g_jtagProcess;
// 1 when the host has asked the running transfer to stop.
extern std::atomic<std::uint8_t> g_jtagBreak;

// Last-error codes.
inline constexpr std::int32_t kJobNone = 1;  // no job has ended since load or the last clear
inline constexpr std::int32_t kJobOk = 0;
inline constexpr std::int32_t kJobDownloadFailed = -1;
inline constexpr std::int32_t kJobReadFailed = -2;
inline constexpr std::int32_t kJobWriteFailed = -3;
inline constexpr std::int32_t kJobDownloadVerifyFailed = -4;
inline constexpr std::int32_t kJobWriteVerifyFailed = -5;

// Back to the values at load: last error 1, progress 0, no break.
void TransferStatusReset();

}  // namespace host

// The engine's transfers name the values without the host's namespace.
using host::g_jtagBreak;
using host::g_jtagLastError;
using host::g_jtagProcess;
