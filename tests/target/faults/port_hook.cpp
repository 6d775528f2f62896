/*
 * Counts intercepted port reads and writes down under one mutex, and runs the stored hook before
 * forwarding the access that reaches zero.
 */
#include "tests/target/faults/port_hook.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace faults {
namespace {

std::mutex g_hookMutex;
std::function<void()> g_hook;
std::uint64_t g_left = 0;

void CountAccess() {
    std::function<void()> fire;
    {
        std::lock_guard<std::mutex> g(g_hookMutex);
        // Zero is rejected before the decrement, which would wrap; arming with 0 therefore never
        // fires.
        if (!g_hook || g_left == 0) return;
        // Armed with 3, two accesses return here and the third goes on.
        if (--g_left != 0) return;
        // Moved out to run unlocked: a hook that touches the port or rearms would otherwise
        // deadlock on g_hookMutex.
        fire = std::move(g_hook);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        g_hook = nullptr;
    }
    fire();
}

}  // namespace

// Replaces any hook still pending and restarts the count.
void HookAfterAccesses(std::uint64_t after, std::function<void()> fn) {
    std::lock_guard<std::mutex> g(g_hookMutex);
    g_left = after;
    g_hook = std::move(fn);
}

}  // namespace faults

// The linker sends the cable layer's calls of platform::PortOut and
// platform::PortIn here (-Wl,--wrap); the real ones follow the count.
extern "C" void __real__ZN8platform7PortOutEth(std::uint16_t port, std::uint8_t value);
extern "C" std::uint8_t __real__ZN8platform6PortInEt(std::uint16_t port);

extern "C" void __wrap__ZN8platform7PortOutEth(std::uint16_t port, std::uint8_t value) {
    faults::CountAccess();
    __real__ZN8platform7PortOutEth(port, value);
}

extern "C" std::uint8_t __wrap__ZN8platform6PortInEt(std::uint16_t port) {
    faults::CountAccess();
    return __real__ZN8platform6PortInEt(port);
}
