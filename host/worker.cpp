#include "host/worker.h"

#include <atomic>

#include "engine/progress.h"
#include "engine/result_codes.h"
#include "engine/transfer.h"
#include "host/instance.h"
#include "host/transfer_status.h"
#include "platform/platform.h"

namespace host {

TransferJob g_job;

namespace {

// True from a job's start until its worker has given the transfer lock back.
std::atomic<bool> g_jobRunning{false};

// How often the end of the library repeats its stop request while it waits:
// a body that has not yet started clears the break flag when it starts.
constexpr int kStopRequestSliceMs = 5;

// A lock wait that fails is repeated; after this many failures in a row the
// lock is taken to be unusable and the job is reported as failed instead.
constexpr int kLockWaitAttempts = 1000;

// The last-error code of a job of this kind that could not run.
std::int32_t FailureCode(std::int32_t kind) {
    switch (kind) {
        case kJobDownload: return kJobDownloadFailed;
        case kJobRead: return kJobReadFailed;
        case kJobWrite: return kJobWriteFailed;
        default: return g_jtagLastError.load(std::memory_order_acquire);
    }
}

// The last-error code of a finished read body ...
std::int32_t Outcome(engine::ReadResult r) { return r == engine::ReadResult::kOk ? kJobOk : kJobReadFailed; }

// ... and of a finished download or write body.
std::int32_t Outcome(std::int32_t kind, engine::WriteResult r) {
    if (r == engine::WriteResult::kOk) return kJobOk;
    if (r == engine::WriteResult::kVerifyFailed)
        return kind == kJobDownload ? kJobDownloadVerifyFailed : kJobWriteVerifyFailed;
    return FailureCode(kind);
}

// The job runs or has failed to start: its outcome comes through the
// last-error code either way, never as the starter's result.
void StartJob(const TransferJob& job) {
    platform::Handle lock = g_transferLock;
    bool taken = false;
    for (int attempt = 0; lock != nullptr && attempt < kLockWaitAttempts && !taken; ++attempt)
        taken = platform::WaitSemaphore(lock);
    if (!taken) {
        SetJobOutcome(FailureCode(job.kind));
        return;
    }
    g_job = job;
    g_jobRunning.store(true, std::memory_order_release);
    if (!platform::StartDetachedThread(JtagTransferThread, nullptr)) {
        // Without a worker nobody would ever give the lock back.
        g_jobRunning.store(false, std::memory_order_release);
        SetJobOutcome(FailureCode(job.kind));
        platform::ReleaseSemaphore(lock);
    }
}

}  // namespace

void JtagTransferThread(void*) {
    const TransferJob job = g_job;
    std::int32_t outcome = kJobOk;
    switch (job.kind) {
        case kJobDownload:
            outcome =
                Outcome(job.kind, engine::TargetDownload(job.address, job.entry, job.source, job.length, job.verify));
            break;
        case kJobRead: outcome = Outcome(engine::TargetReadMem(job.address, job.dest, job.length)); break;
        case kJobWrite:
            outcome =
                Outcome(job.kind, engine::TargetWriteMem(job.address, job.source, job.length, job.width, job.verify));
            break;
        default:
            g_jobRunning.store(false, std::memory_order_release);
            platform::ReleaseSemaphore(g_transferLock);
            return;
    }
    // Release: a host thread that sees the code also sees the buffer.
    SetJobOutcome(outcome);
    // Not running from here, before the lock goes: a job the lock lets start
    // next marks itself running and must not be marked idle after that.
    g_jobRunning.store(false, std::memory_order_release);
    platform::ReleaseSemaphore(g_transferLock);
}

platform::ThreadsEnd WorkerEnd(int ms) {
    for (int waited = 0;; waited += kStopRequestSliceMs) {
        if (g_jobRunning.load(std::memory_order_acquire)) engine::RequestBreak();
        const platform::ThreadsEnd end = platform::EndDetachedThreads(kStopRequestSliceMs);
        if (end != platform::ThreadsEnd::StillRunning || waited >= ms) return end;
    }
}

engine::WriteResult JtagDownload(std::uint32_t loadAddress, std::uint32_t entry, const std::uint8_t* image,
                                 std::int32_t length, std::int32_t verify) {
    StartJob({.kind = kJobDownload,
              .address = loadAddress,
              .entry = entry,
              .source = image,
              .length = length,
              .verify = verify});
    return engine::WriteResult::kOk;
}

engine::ReadResult JtagReadMem(std::uint32_t address, std::uint8_t* dest, std::int32_t length) {
    if (length < kBackgroundBytes) return engine::TargetReadMem(address, dest, length);
    StartJob({.kind = kJobRead, .address = address, .dest = dest, .length = length});
    return engine::ReadResult::kOk;
}

engine::WriteResult JtagWriteMem(std::uint32_t address, const std::uint8_t* source, std::int32_t length,
                                 std::int32_t width, std::int32_t verify) {
    // A refused width is refused there too, before anything reaches the target.
    if (width <= 0 || length < kBackgroundBytes) return JtagWriteMemHere(address, source, length, width, verify, false);
    StartJob(
        {.kind = kJobWrite, .address = address, .source = source, .length = length, .width = width, .verify = verify});
    return engine::WriteResult::kOk;
}

engine::WriteResult JtagWriteMemHere(std::uint32_t address, const std::uint8_t* source, std::int32_t length,
                                     std::int32_t width, std::int32_t verify, bool fast) {
    if (width <= 0) return engine::WriteResult::kErrParam;
    return engine::TargetWriteMem(address, source, length, width, verify, fast);
}

// Between sessions, with no worker alive: no job is running.
void WorkerResetForTest() {
    g_job = TransferJob{};
    g_jobRunning.store(false, std::memory_order_release);
}

}  // namespace host
