/*
 * Counts core cycles down to periodic expiries and serves the word registers that control them. An
 * expiry sets the pending flag, which stays set until an ACK write or a reset, so several expiries
 * before an ACK show as one interrupt while the total counts each.
 */
#include "sim/dev/irq_timer.h"

namespace sim {

void IrqTimer::Reset() { *this = IrqTimer{}; }

void IrqTimer::Tick(std::uint64_t cycles) {
    if (!enabled_ || period_ == 0 || cycles == 0) return;
    if (cycles < count_) {
        count_ -= static_cast<std::uint32_t>(cycles);
        return;
    }
    // The first expiry uses up what was left of the current period, each
    // further one a whole period.
    const std::uint64_t after = cycles - count_;
    // With period 100, 30 cycles left and a tick of 250, after is 220: 1 + 2 expiries, and the
    // count becomes 100 - 20 = 80. A remainder of 0 reloads the full period, so the count never
    // rests at 0.
    expired_ += 1 + after / period_;
    count_ = period_ - static_cast<std::uint32_t>(after % period_);
    pending_ = true;
}

bool IrqTimer::Read(BusCycle& cycle) {
    if (!Contains(cycle.address) || cycle.mas != Mas::Word) return false;
    switch (cycle.address - kBase) {
        case IRQ_TIMER_CTRL: cycle.data = enabled_ ? IRQ_TIMER_CTRL_ENABLE : 0u; break;
        case IRQ_TIMER_PERIOD: cycle.data = period_; break;
        case IRQ_TIMER_COUNT: cycle.data = Count(); break;
        case IRQ_TIMER_STATUS: cycle.data = pending_ ? IRQ_TIMER_STATUS_PENDING : 0u; break;
        case IRQ_TIMER_EXPIRED: cycle.data = static_cast<std::uint32_t>(expired_); break;
        default: cycle.data = 0; break;  // ACK and unused words read 0
    }
    return true;
}

bool IrqTimer::Write(const BusCycle& cycle) {
    if (!Contains(cycle.address) || cycle.mas != Mas::Word) return false;
    switch (cycle.address - kBase) {
        case IRQ_TIMER_CTRL: {
            const bool enable = (cycle.data & IRQ_TIMER_CTRL_ENABLE) != 0;
            // Setting ENABLE again while running keeps the current phase.
            if (enable && !enabled_) Restart();
            enabled_ = enable;
            break;
        }
        case IRQ_TIMER_PERIOD:
            period_ = cycle.data;
            Restart();
            break;
        case IRQ_TIMER_ACK: pending_ = false; break;
        default: break;  // read-only and unused words ignore writes
    }
    return true;
}

}  // namespace sim
