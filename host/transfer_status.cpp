#include "host/transfer_status.h"

namespace host {

std::atomic<std::int32_t> g_jtagLastError{kJobNone};
std::atomic<std::int32_t> g_jtagProcess{0};
std::atomic<std::uint8_t> g_jtagBreak{0};

void TransferStatusReset() {
    g_jtagLastError.store(kJobNone, std::memory_order_release);
    g_jtagProcess.store(0, std::memory_order_release);
    g_jtagBreak.store(0, std::memory_order_release);
}

}  // namespace host
