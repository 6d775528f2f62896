/*
 * Keeps the latest job outcome, each store replacing the one before.
 */
#include "host/transfer_status.h"

#include "engine/progress.h"

namespace host {

// Starts at 1, because 0 would read as success.
std::atomic<std::int32_t> g_jtagLastError{kJobNone};

void SetJobOutcome(std::int32_t code) { g_jtagLastError.store(code, std::memory_order_release); }

void TransferStatusReset() {
    g_jtagLastError.store(kJobNone, std::memory_order_release);
    engine::ProgressReset();
}

}  // namespace host
