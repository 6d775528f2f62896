// A periodic interrupt source for the simulated target: a down-counter
// clocked by the core's cycles that raises the core's IRQ input each time
// it expires and holds it until the program acknowledges. The firmware's
// IRQ programs use it; its registers are in irq_timer_regs.h.
//
// The target glue advances it with the cycles the core ran and copies the
// line to the core:
//
//     timer.Tick(cycles);
//     core.SetIrq(timer.IrqLine());
//
// and puts a DeviceBus in front of the memory so that the core reaches the
// registers at IRQ_TIMER_BASE.
#pragma once

#include <cstdint>

#include "sim/cpu/bus.h"
#include "sim/dev/irq_timer_regs.h"
#include "sim/mem/memory.h"

namespace sim {

class IrqTimer {
public:
    static constexpr std::uint32_t kBase = IRQ_TIMER_BASE;
    static constexpr std::uint32_t kWindow = IRQ_TIMER_WINDOW;

    // Disabled, period 0, line low, nothing expired.
    void Reset();
    // Advances the counter by this many core cycles.
    void Tick(std::uint64_t cycles);
    // The level on the core's IRQ input.
    bool IrqLine() const { return pending_; }
    bool Contains(std::uint32_t address) const { return address - kBase < kWindow; }

    // Register accesses from the bus. Only word accesses are answered; a
    // byte or halfword access aborts, as does an address outside the window.
    bool Read(BusCycle& cycle);
    bool Write(const BusCycle& cycle);

    bool Enabled() const { return enabled_; }
    std::uint32_t Period() const { return period_; }
    std::uint32_t Count() const { return enabled_ ? count_ : period_; }
    std::uint64_t Expired() const { return expired_; }

private:
    void Restart() { count_ = period_; }

    bool enabled_ = false;
    bool pending_ = false;
    std::uint32_t period_ = 0;
    std::uint32_t count_ = 0;  // cycles to the next expiry while enabled
    std::uint64_t expired_ = 0;
};

// Routes the timer's window to the timer and everything else to memory.
class DeviceBus final : public Bus {
public:
    DeviceBus(Memory& memory, IrqTimer& timer) : memory_(memory), timer_(timer) {}
    bool Read(BusCycle& cycle) override {
        return timer_.Contains(cycle.address) ? timer_.Read(cycle) : memory_.Read(cycle);
    }
    bool Write(const BusCycle& cycle) override {
        return timer_.Contains(cycle.address) ? timer_.Write(cycle) : memory_.Write(cycle);
    }

private:
    Memory& memory_;
    IrqTimer& timer_;
};

}  // namespace sim
