#include "sim/target/real_time_pace.h"

namespace sim {

namespace {
constexpr std::uint64_t kNsPerMs = 1000000;
}

RealTimePace::RealTimePace(std::uint64_t cyclesPerMs, std::uint32_t capMs)
    : last_(Clock::now()), cyclesPerMs_(cyclesPerMs), capNs_(std::uint64_t{capMs} * kNsPerMs) {}

std::uint64_t RealTimePace::Take() {
    const Clock::time_point now = Clock::now();
    const auto passed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
    last_ = now;
    std::uint64_t ns = carryNs_ + (passed > 0 ? static_cast<std::uint64_t>(passed) : 0);
    if (ns > capNs_) ns = capNs_;
    const std::uint64_t cycles = ns * cyclesPerMs_ / kNsPerMs;
    carryNs_ = ns - cycles * kNsPerMs / cyclesPerMs_;
    const std::uint64_t spent = spentCycles_;
    spentCycles_ = 0;
    return cycles > spent ? cycles - spent : 0;
}

}  // namespace sim
