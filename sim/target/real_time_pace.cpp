#include "sim/target/real_time_pace.h"

namespace sim {

namespace {
constexpr std::uint64_t kNsPerMs = 1000000;
}

RealTimePace::RealTimePace(std::uint64_t cyclesPerMs, std::uint32_t capMs, Now now)
    : now_(now),
      last_(now()),
      nsPerCycle_(static_cast<std::uint32_t>(kNsPerMs / cyclesPerMs)),
      capNs_(static_cast<std::uint32_t>(std::uint64_t{capMs} * kNsPerMs)) {}

std::uint64_t RealTimePace::Take() {
    const Clock::time_point now = now_();
    const auto passed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
    last_ = now;
    // Capped, the span fits 32 bits: no 64-bit division on a 32-bit host.
    std::uint64_t wide = carryNs_ + (passed > 0 ? static_cast<std::uint64_t>(passed) : 0);
    const std::uint32_t ns = wide > capNs_ ? capNs_ : static_cast<std::uint32_t>(wide);
    const std::uint32_t cycles = ns / nsPerCycle_;
    carryNs_ = ns - cycles * nsPerCycle_;
    takenNs_ = ns;
    const std::uint64_t spent = spentCycles_;
    spentCycles_ = 0;
    return cycles > spent ? cycles - spent : 0;
}

void RealTimePace::Ran() {
    const Clock::time_point now = now_();
    if (now - last_ > std::chrono::nanoseconds(takenNs_)) {
        last_ = now;
        carryNs_ = 0;
    }
}

}  // namespace sim
