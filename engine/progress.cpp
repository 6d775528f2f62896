#include "engine/progress.h"

#include <atomic>

namespace engine {

namespace {

std::atomic<std::int32_t> g_jtagProcess{0};
std::atomic<std::uint8_t> g_jtagBreak{0};

constexpr std::uint8_t kBreakRequested = 1;

}  // namespace

void PublishProgress(std::int32_t percent) { g_jtagProcess.store(percent, std::memory_order_release); }

std::int32_t Progress() { return g_jtagProcess.load(std::memory_order_acquire); }

void RequestBreak() { g_jtagBreak.store(kBreakRequested, std::memory_order_release); }

bool BreakRequested() { return g_jtagBreak.load(std::memory_order_acquire) == kBreakRequested; }

void ProgressReset() {
    g_jtagProcess.store(0, std::memory_order_release);
    g_jtagBreak.store(0, std::memory_order_release);
}

}  // namespace engine
