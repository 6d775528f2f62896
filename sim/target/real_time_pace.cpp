#include "sim/target/real_time_pace.h"

#include <algorithm>

namespace sim {

namespace {
constexpr std::uint64_t kNsPerMs = 1000000;
}

RealTimePace::RealTimePace(std::uint64_t cyclesPerMs, std::uint32_t capMs, Now now)
    : now_(now), last_(now()), cyclesPerMs_(cyclesPerMs), capNs_(std::uint64_t{capMs} * kNsPerMs) {}

std::uint64_t RealTimePace::Take() {
    const Clock::time_point now = now_();
    const auto passed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
    last_ = now;
    // Capped before it is scaled, so that hours away cannot overflow.
    const std::uint64_t ns = passed <= 0 ? 0 : std::min(static_cast<std::uint64_t>(passed), capNs_);
    const std::uint64_t worth = std::min(carry_ + ns * cyclesPerMs_, capNs_ * cyclesPerMs_);
    const std::uint64_t cycles = worth / kNsPerMs;
    carry_ = worth % kNsPerMs;
    takenNs_ = worth / cyclesPerMs_;
    const std::uint64_t spent = spentCycles_;
    spentCycles_ = 0;
    return cycles > spent ? cycles - spent : 0;
}

void RealTimePace::Ran() {
    const Clock::time_point now = now_();
    if (now - last_ > std::chrono::nanoseconds(takenNs_)) {
        last_ = now;
        carry_ = 0;
    }
}

}  // namespace sim
