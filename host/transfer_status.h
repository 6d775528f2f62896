// The outcome of the last background job, behind jtagGetLastError. It is
// written by the host's threads (the exports) and by the background worker
// without any lock, so it is one atomic value: stores release, loads
// acquire. A host thread that reads a last-error code other than 1 thereby
// also sees the final contents of the buffer the job wrote. Progress and the
// stop request are the engine's (engine/progress.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "arm7jtag/arm7jtag.h"

namespace host {

// Outcome of the last background job (last-error codes below).
extern std::atomic<std::int32_t> g_jtagLastError;

// Last-error codes, as the public header gives them to hosts.
inline constexpr std::int32_t kJobNone = JTAG_JOB_NONE;  // no job has ended since load or the last clear
inline constexpr std::int32_t kJobOk = JTAG_JOB_OK;
inline constexpr std::int32_t kJobDownloadFailed = JTAG_JOB_DOWNLOAD_FAILED;
inline constexpr std::int32_t kJobReadFailed = JTAG_JOB_READ_FAILED;
inline constexpr std::int32_t kJobWriteFailed = JTAG_JOB_WRITE_FAILED;
inline constexpr std::int32_t kJobDownloadVerifyFailed = JTAG_JOB_DOWNLOAD_VERIFY;
inline constexpr std::int32_t kJobWriteVerifyFailed = JTAG_JOB_WRITE_VERIFY;

// The outcome of the job that has just ended (a last-error code below).
void SetJobOutcome(std::int32_t code);

// Back to the values at load: last error 1, progress 0, no break.
void TransferStatusReset();

}  // namespace host
