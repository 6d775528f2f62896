// Peripherals fitted beside the memory: the periodic IRQ timer of sim/dev
// and the bus decorator that routes its window to it.
#pragma once

#include "sim/dev/irq_timer.h"
#include "sim/mem/memory.h"
#include "sim/target/target.h"

namespace sim {

struct Target::Devices {
    explicit Devices(Memory& memory) : bus_(memory, timer_) { timer_.Reset(); }
    DeviceBus& bus() { return bus_; }
    bool IrqLine() const { return timer_.IrqLine(); }
    // One cycle the core ran at system speed.
    void Clock() { timer_.Tick(1); }
    IrqTimer& Timer() { return timer_; }

private:
    IrqTimer timer_;
    DeviceBus bus_;
};

}  // namespace sim
