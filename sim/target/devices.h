// Peripherals fitted beside the memory: the periodic IRQ timer of sim/dev
// and the bus decorator that routes its window to it.
#pragma once

#include "sim/cpu/bus.h"
#include "sim/mem/memory.h"

namespace sim {

struct Target::Devices {
    explicit Devices(Memory& memory) : memory_(memory) {}
    Bus& bus() { return memory_; }
    bool IrqLine() const { return false; }
    void Clock() {}

private:
    Memory& memory_;
};

}  // namespace sim
