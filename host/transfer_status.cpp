#include "host/transfer_status.h"

#include "engine/progress.h"

namespace host {

std::atomic<std::int32_t> g_jtagLastError{kJobNone};

void TransferStatusReset() {
    g_jtagLastError.store(kJobNone, std::memory_order_release);
    engine::ProgressReset();
}

}  // namespace host
