// The outcome of the last background job, behind jtagGetLastError. It is
// written by the host's threads (the exports) and by the background worker
// without any lock, so it is one atomic value: stores release, loads
// acquire. A host thread that reads a last-error code other than 1 thereby
// also sees the final contents of the buffer the job wrote. Progress and the
// stop request are the engine's (engine/progress.h).
#pragma once

#include <atomic>
#include <cstdint>

namespace host {

// Outcome of the last background job (last-error codes below).
extern std::atomic<std::int32_t> g_jtagLastError;

// Last-error codes.
inline constexpr std::int32_t kJobNone = 1;  // no job has ended since load or the last clear
inline constexpr std::int32_t kJobOk = 0;
inline constexpr std::int32_t kJobDownloadFailed = -1;
inline constexpr std::int32_t kJobReadFailed = -2;
inline constexpr std::int32_t kJobWriteFailed = -3;
inline constexpr std::int32_t kJobDownloadVerifyFailed = -4;
inline constexpr std::int32_t kJobWriteVerifyFailed = -5;

// The outcome of the job that has just ended (a last-error code below).
void SetJobOutcome(std::int32_t code);

// Back to the values at load: last error 1, progress 0, no break.
void TransferStatusReset();

}  // namespace host
